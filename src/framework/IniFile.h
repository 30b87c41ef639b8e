#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

// A small INI file: UTF-8, sections and keys kept in file order, Chinese keys
// written as they are. Every write saves the whole file through a temporary
// file that is renamed into place.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &path);

    // Loads the file; false when it does not exist or cannot be read.
    bool load(const QString &path);
    bool save() const;
    const QString &path() const { return m_path; }

    bool hasKey(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &def = QString()) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Typed reads: a Boolean is true for a non-zero integer or "true"/"yes";
    // an integer or real that does not parse yields the default.
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    int readInt(const QString &section, const QString &key, int def = -1) const;
    double readFloat(const QString &section, const QString &key, double def = -1.0) const;

private:
    struct Entry { QString key; QString value; };
    struct Section { QString name; QVector<Entry> entries; };
    const Entry *find(const QString &section, const QString &key) const;

    QString m_path;
    QVector<Section> m_sections;
};
