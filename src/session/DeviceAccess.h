// A serial device as the system has it: whether this user may open it at
// all, to tell "no rights" from "another program holds it" when an open is
// refused, and the name under which the port layer opens it.
#pragma once

#include <QString>

#include <string>

namespace Session
{

// True unless the device refuses this user access.
bool MayAccessDevice(const QString& device);

// True when this user may open the device (its path's bytes) for reading
// and writing, as the port list tells it.
bool MayOpenDevice(const std::string& device);

// The name under which the port layer opens a device, valid while this
// object lives.
class PortLayerName
{
  public:
    explicit PortLayerName(const QString& device);
    ~PortLayerName();
    PortLayerName(const PortLayerName&) = delete;
    PortLayerName& operator=(const PortLayerName&) = delete;
    QString Name;

  private:
    int Descriptor = -1;
};

} // namespace Session
