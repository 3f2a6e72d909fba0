// What the killed-save test and its child agree on: file names, the images
// saved, the INI file and the choices written into it.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/model/SetupImage.h"

namespace KilledSave
{

inline const QString ProjectName = QStringLiteral("0001.DHX");
inline const QString IniName = QStringLiteral("MVQ40SETUP.INI");

// Image k: every one of the 128 words holds a value, so that its file is as
// long as a project file gets; described "Plant k".
inline ImageWords Image(int k)
{
    ImageWords image = DefaultImage();
    SetDescription(image, "Plant " + std::to_string(k));
    for (int i = 0; i < ImageSize; ++i)
        if (image[size_t(i)] == ErasedWord)
            image[size_t(i)] = uint16_t(0x1000 * k + i);
    return image;
}

// The port and project selected before a close, in turn.
struct Choice {
    QString Port;
    QString Description;
};
inline const Choice Choices[2] = {{QStringLiteral("COM3"), QStringLiteral("Plant 1")},
                                  {QStringLiteral("COM4"), QStringLiteral("Plant 2")}};

// An INI file of about a megabyte (notes kept by the user), so that writing
// it takes a while.
inline QByteArray BigIni()
{
    QByteArray ini = "; MVQ40 Setup\r\n[Setup]\r\nCommPort=COM2\r\nDescription=Plant 2\r\n\r\n[Notes]\r\n";
    for (int i = 0; i < 20000; ++i)
        ini += "; site visit " + QByteArray::number(i) + ": relay settings checked, nothing to report\r\n";
    return ini;
}

} // namespace KilledSave
