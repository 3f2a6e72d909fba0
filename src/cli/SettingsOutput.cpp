/*
 * Turns an image's settings, its raw words and the differences between two sources into text lines
 * or JSON arrays. The list of settings is filtered by one test in both forms, so the lines and the
 * JSON name the same settings in the same order. The functions keep no state: they read what they
 * are given and return a new list.
 */
#include "cli/SettingsOutput.h"

#include <QJsonValue>

#include "core/wire/LinkFormat.h"

namespace
{

// A setting of any kind but Word passes at once; Differs is asked only for a Word, which is
// dropped while it equals the default.
bool Shown(const NamedSetting& setting, const ImageWords& image, const ImageWords& defaults)
{
    return setting.Kind != NamedKind::Word || setting.Differs(image, defaults);
}

} // namespace

// The length is passed along because a string view need not end in a null character. The result is
// a copy and may outlive the view.
QString Text(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QStringList SettingLines(const ImageNames& names, const ImageWords& image, const ImageWords& defaults)
{
    QStringList lines;
    for (const NamedSetting& setting : names.Settings())
        if (Shown(setting, image, defaults))
            lines << Text(ValueLine({setting, names.ValueText(setting, image)}));
    return lines;
}

QJsonArray SettingsJson(const ImageNames& names, const ImageWords& image, const ImageWords& defaults)
{
    QJsonArray settings;
    for (const NamedSetting& setting : names.Settings()) {
        if (!Shown(setting, image, defaults))
            continue;
        // QJsonObject keeps its keys sorted, so the printed order is alphabetical, not the order
        // written here.
        settings.append(QJsonObject{
            {QStringLiteral("name"), Text(setting.Name())},
            {QStringLiteral("page"), Text(PageName(setting.Page))},
            {QStringLiteral("group"), Text(setting.Group)},
            {QStringLiteral("caption"), Text(setting.Caption)},
            {QStringLiteral("control"), QString::fromStdString(setting.Control)},
            {QStringLiteral("value"), Text(names.ValueText(setting, image))},
        });
    }
    return settings;
}

// The place in the array is the word's index, so no word may be skipped, not even an erased one.
QJsonArray WordsJson(const ImageWords& image)
{
    QJsonArray words;
    for (uint16_t word : image)
        words.append(QStringLiteral("0x") + QString::fromStdString(Wire::HexWord(word)));
    return words;
}

QStringList DifferenceLines(const std::vector<SettingDifference>& differences, const QString& firstSource,
                            const QString& secondSource)
{
    QStringList lines;
    for (const SettingDifference& difference : differences)
        lines << Text(DifferenceLine(difference, firstSource.toStdU16String(), secondSource.toStdU16String()));
    return lines;
}

QJsonArray DifferencesJson(const std::vector<SettingDifference>& differences, const QString& firstSource,
                           const QString& secondSource)
{
    // Ties each value to its source. First must go with firstSource and second with secondSource,
    // since readers tell the sides apart by order when both names are equal.
    const auto side = [](const QString& source, std::u16string_view value) {
        return QJsonObject{{QStringLiteral("source"), source}, {QStringLiteral("value"), Text(value)}};
    };
    QJsonArray out;
    for (const SettingDifference& difference : differences)
        out.append(QJsonObject{
            {QStringLiteral("name"), Text(difference.Setting.Name())},
            {QStringLiteral("values"),
             QJsonArray{side(firstSource, difference.First), side(secondSource, difference.Second)}},
        });
    return out;
}

QStringList ValueLines(const std::vector<SettingValue>& values)
{
    QStringList lines;
    for (const SettingValue& value : values)
        lines << Text(ValueLine(value));
    return lines;
}

QJsonArray ValuesJson(const std::vector<SettingValue>& values)
{
    QJsonArray out;
    for (const SettingValue& value : values)
        out.append(QJsonObject{
            {QStringLiteral("name"), Text(value.Setting.Name())},
            {QStringLiteral("value"), Text(value.Value)},
        });
    return out;
}
