/*
 * Reads an INI file into nested hashes in the constructor and answers later reads from memory
 * through find. Names are trimmed and lower-cased both when stored and when asked for; the two
 * sides must stay alike or lookups miss. SettingsFilePath works apart from the class and only
 * picks a path.
 */
#include "inifile.h"

#include "numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// The size check keeps a lone quote from being its own partner. Blanks inside the quotes survive,
// since the constructor trims before calling this.
QString unquoted(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

TIniFile::TIniFile(const QString &path) : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QHash<QString, QString> *current = nullptr;
    for (const QString &rawLine : lines) {
        QString line = rawLine.trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // For "[abc]" close is 4 and mid takes 3 characters; without a bracket, -1 takes the
            // rest of the line.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toLower();
            // operator[] makes the section even when no key follows, and a repeated header goes on
            // filling the same one. The pointer is taken afresh here because an insertion may move
            // the stored hashes.
            current = &m_sections[name];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Drops keys ahead of the first header, lines without '=' (-1) and lines with nothing
        // before it (0).
        if (current == nullptr || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        if (!key.isEmpty() && !current->contains(key))
            current->insert(key, unquoted(line.mid(equals + 1).trimmed()));
    }
}

// The pointer leads into m_sections, which stays unchanged after construction. Null means absent;
// "key=" gives a pointer to an empty text, so ReadString then returns that and not the default.
const QString *TIniFile::find(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.trimmed().toLower());
    if (s == m_sections.constEnd())
        return nullptr;
    const auto k = s->constFind(key.trimmed().toLower());
    return k == s->constEnd() ? nullptr : &*k;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QString *value = find(section, key);
    return value ? *value : defaultValue;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString *value = find(section, key);
    return value ? rtl::StrToIntDef(*value, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString *value = find(section, key);
    if (!value)
        return defaultValue;
    if (value->compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (value->compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    int32_t number = 0;
    return rtl::TryStrToInt(*value, number) ? number != 0 : defaultValue;
}

bool TIniFile::SectionExists(const QString &section) const
{
    return m_sections.contains(section.trimmed().toLower());
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return find(section, key) != nullptr;
}

namespace rtl {

QString SettingsFilePath()
{
    QStringList candidates;
    const QString explicitPath = qEnvironmentVariable("ZM_SETTINGS");
    if (!explicitPath.isEmpty())
        candidates << explicitPath;
    // Relative XDG_CONFIG_HOME values are invalid and ignored.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    candidates << configHome + QStringLiteral("/veltra/Textos.ini")
               << QStringLiteral("/etc/veltra/Textos.ini");
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // Two candidates are added unconditionally, so front() has an element.
    return candidates.front();
}

} // namespace rtl
