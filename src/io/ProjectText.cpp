#include "io/ProjectText.h"

#include "core/model/SetupImage.h"
#include "core/text/Cp1252.h"

QString FileNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool IsProjectFileName(const QString& name)
{
    return name.endsWith(QLatin1String(".DHX"), Qt::CaseInsensitive);
}

bool IsProjectFileName(QByteArrayView name)
{
    // No character beyond ASCII folds to one of these letters, and no byte
    // of one is ASCII: the last four bytes decide as the text would.
    return name.size() >= 4 && name.sliced(name.size() - 4).compare(QByteArrayView(".DHX"), Qt::CaseInsensitive) == 0;
}

QString DescriptionText(const ImageWords& image)
{
    return QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(image, MaxDescriptionLength)));
}

void SetDescriptionText(ImageWords& image, const QString& description)
{
    SetDescription(image, Cp1252::EncodeString(description.left(MaxDescriptionLength).toStdU16String()));
}

std::string ProfileText(const QString& text)
{
    std::string bytes = Cp1252::EncodeString(text.toStdU16String());
    // The reader takes a value in matching quotes without them.
    if (bytes.size() >= 2 && (bytes.front() == '"' || bytes.front() == '\'') && bytes.back() == bytes.front())
        bytes = '"' + bytes + '"';
    return bytes;
}

QString FromProfileText(const std::string& bytes)
{
    return QString::fromStdU16String(Cp1252::DecodeString(bytes));
}
