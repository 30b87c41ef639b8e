/*
 * Keeps an ini file in memory as ordered sections of ordered key and value entries, loaded and
 * saved as UTF-8. Section and key lookups ignore case throughout. load merges repeated sections
 * and keys so that later values win, and setValue edits in place or appends. save rewrites the
 * whole file from memory, so comments and blank lines skipped by load are not kept.
 */
#include "framework/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

IniFile::IniFile(const QString &path) { load(path); }

bool IniFile::load(const QString &path)
{
    // The path is stored and the sections cleared before the open, so after a failed load the
    // object is empty and a later save writes to that path.
    m_path = path;
    m_sections.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray data = f.readAll();
    // Stripping a UTF-8 byte order mark keeps it out of the first section name.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    Section *cur = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Splitting on '\n' and chopping '\r' handles both LF and CRLF files.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) continue;
        // A repeated header, in any case, reopens the existing section, which keeps the spelling
        // it was first given.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            cur = nullptr;
            for (auto &s : m_sections)
                if (s.name.compare(name, Qt::CaseInsensitive) == 0) cur = &s;
            if (!cur) { m_sections.push_back({name, {}}); cur = &m_sections.back(); }
            continue;
        }
        const int eq = t.indexOf(QLatin1Char('='));
        // Lines with no '=', with nothing before it, or before any section header are dropped.
        if (eq <= 0 || !cur) continue;
        const QString key = t.left(eq).trimmed();
        const QString val = t.mid(eq + 1).trimmed();
        bool replaced = false;
        // A repeated key overwrites the value in place, so the last value wins while the first
        // key's spelling and position are kept.
        for (auto &e : cur->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) { e.value = val; replaced = true; }
        if (!replaced) cur->entries.push_back({key, val});
    }
    return true;
}

bool IniFile::save() const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file intact.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray out;
    for (const auto &s : m_sections) {
        // Values are written as stored, without quoting, and each section is followed by a blank
        // line.
        out += '[' + s.name.toUtf8() + "]\n";
        for (const auto &e : s.entries) out += e.key.toUtf8() + '=' + e.value.toUtf8() + '\n';
        out += '\n';
    }
    f.write(out);
    return f.commit();
}

const IniFile::Entry *IniFile::find(const QString &section, const QString &key) const
{
    for (const auto &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0) continue;
        for (const auto &e : s.entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) return &e;
    }
    return nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const { return find(section, key) != nullptr; }

QString IniFile::value(const QString &section, const QString &key, const QString &def) const
{
    const Entry *e = find(section, key);
    return e ? e->value : def;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Section *sec = nullptr;
    // After a load or setValue there is at most one section per name regardless of case, so
    // picking the last match finds that one.
    for (auto &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0) sec = &s;
    if (!sec) { m_sections.push_back({section, {}}); sec = &m_sections.back(); }
    QString v = value;
    // A value must stay on one line, so line breaks become spaces: "a\nb" is stored as "a b".
    v.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    for (auto &e : sec->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) { e.value = v; return; }
    sec->entries.push_back({key, v});
}

QStringList IniFile::sections() const
{
    QStringList r;
    for (const auto &s : m_sections) r << s.name;
    return r;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList r;
    for (const auto &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            for (const auto &e : s.entries) r << e.key;
    return r;
}

// true and yes, or false and no, in any case, win first; otherwise an integer is read, where "2"
// gives true and "0" false. Any other text, such as "on", gives def.
bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const Entry *e = find(section, key);
    if (!e) return def;
    const QString v = e->value.trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes")) return true;
    if (v == QLatin1String("false") || v == QLatin1String("no")) return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : def;
}

// A value that is not an integer gives def rather than 0.
int IniFile::readInt(const QString &section, const QString &key, int def) const
{
    const Entry *e = find(section, key);
    if (!e) return def;
    bool ok = false;
    const int n = e->value.trimmed().toInt(&ok);
    return ok ? n : def;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const Entry *e = find(section, key);
    if (!e) return def;
    bool ok = false;
    const double n = e->value.trimmed().toDouble(&ok);
    return ok ? n : def;
}
