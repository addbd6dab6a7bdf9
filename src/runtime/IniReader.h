// IniReader: the runtime library's profile-file reader, for the list files the system
// keeps beside its SQL scripts (".lst" and ".ini": "[section]" lines and "key=value" lines).
// Sections and keys are found without regard to case, values come trimmed, lines starting
// with ";" are comments; a missing file, section or key gives an empty value.
#pragma once

#include <QString>
#include <map>

class IniReader
{
public:
    // Reads the file (a Windows path or a host path) in the "ANSI" code page, or as Unicode
    // when it starts with the UTF-16 byte-order mark. Gives False, and leaves nothing to find,
    // when the file cannot be read; any earlier content is dropped either way.
    bool Load(const QString& filePath);

    // The value of the key in the section; the default (the callers' empty text) when
    // either is absent. The first of repeated keys counts, as Windows reads them.
    QString GetValue(const QString& section, const QString& key, const QString& defaultValue = QString()) const;

private:
    // Values by lower-case section, then by lower-case key.
    std::map<QString, std::map<QString, QString>> m_sections;
};
