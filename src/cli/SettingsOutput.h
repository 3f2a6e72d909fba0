// The settings of an image by name, for people (one line a setting, in
// the order of the window's pages) and for programs (JSON). Qt Core only.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

#include "core/model/ImageWords.h"
#include "core/model/SettingNames.h"

// "Relay 1 / Voltage / Min. limit: -5 %" for every setting; a word no
// setting covers only when it holds something other than the default
// image's word (`defaults`), so that a plain project shows its settings.
QStringList SettingLines(const ImageNames& names, const ImageWords& image, const ImageWords& defaults);

// The same settings as objects {name, page, group, caption, control,
// value}, and the image's 128 words as "0x1234" texts.
QJsonArray SettingsJson(const ImageNames& names, const ImageWords& image, const ImageWords& defaults);
QJsonArray WordsJson(const ImageWords& image);

// "Master / Voltage / Min. limit: -5 % (A.DHX) -> -7 % (device)" for each
// difference, and the same as objects {name, values}, values being the two
// sides in order, each {source, value}: the source a file's name or
// "device".
QStringList DifferenceLines(const std::vector<SettingDifference>& differences, const QString& firstSource,
                            const QString& secondSource);
QJsonArray DifferencesJson(const std::vector<SettingDifference>& differences, const QString& firstSource,
                           const QString& secondSource);

// "Relay 1 / Timer / Hold: out of range (0x05DC)" for each, and as
// objects {name, value}.
QStringList ValueLines(const std::vector<SettingValue>& values);
QJsonArray ValuesJson(const std::vector<SettingValue>& values);

QString Text(std::u16string_view text);

// A JSON document written out as it is made, for an array too large to
// be held: the members before the array, its elements one at a time, and
// the members after it. The bytes are those QJsonDocument::toJson
// (Indented) makes of the whole document, as long as no member whose key
// sorts before the array's is added once the array is open (such a member
// comes after the array then).
class JsonStream
{
  public:
    // The document's start: the members of `document` whose keys sort
    // before `key`, and the opening of the array under `key`.
    QByteArray Open(const QJsonObject& document, const QString& key);
    // One element of the array.
    QByteArray Element(const QJsonObject& element);
    // The array's end, the members of `document` that Open did not give
    // (the array's own key left out), and the document's end.
    QByteArray Close(const QJsonObject& document);
    bool IsOpen() const { return Opened; }

  private:
    QString Key;
    QStringList Given; // the keys Open wrote
    qsizetype Elements = 0;
    bool Opened = false;
};
