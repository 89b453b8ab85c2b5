#pragma once

#include <QHash>
#include <QString>

// Read-only view of an INI file: [section] lines, key=value lines, ';' and '#' comment lines, UTF-8.
// Sections and keys are case-insensitive and trimmed, values trimmed; a value wrapped in one pair of
// matching quotes loses them, as the platform's reader does. The first occurrence of a key wins.
// The file is read once, when the object is made; a missing or unreadable file reads as empty.
class TIniFile
{
public:
    explicit TIniFile(const QString &path);

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // A value that is not an integer gives the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // A non-zero integer or "true" (any case) is true; "0" or "false" is false; anything else the default.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    const QString &FileName() const { return m_path; }

private:
    const QString *find(const QString &section, const QString &key) const;

    QString m_path;
    QHash<QString, QHash<QString, QString>> m_sections; // lower-case section -> lower-case key -> value
};

namespace rtl {

// The settings file: $ZM_SETTINGS, then $XDG_CONFIG_HOME/veltra/Textos.ini (~/.config when unset),
// then /etc/veltra/Textos.ini; the first that exists, else the first candidate.
QString SettingsFilePath();

} // namespace rtl
