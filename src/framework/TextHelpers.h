#pragma once
// Text helpers of the framework object. Widths and lengths are counted in
// bytes of the GBK code page the receipt printers and spreadsheets use: a
// Chinese character is two bytes, an ASCII character one. Searching and
// splitting work on whole characters, so a delimiter never matches half of a
// Chinese character.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zv {

// GBK (GB18030) bytes of a text, and back.
QByteArray ToGbk(const QString &text);
QString FromGbk(const QByteArray &bytes);
// Length of the text in GBK bytes.
int GbkLength(const QString &text);
// The longest start of the text that fits in `bytes` GBK bytes; a character
// that would not fit whole is left out.
QString GbkLeft(const QString &text, int bytes);

// Pieces between occurrences of the delimiter. An empty text gives an empty
// list, a text without the delimiter one piece; two delimiters in a row give
// an empty piece between them and a trailing delimiter a final empty piece.
QStringList SplitText(const QString &text, const QString &delimiter);

// Replaces the first occurrence of `oldText` (every occurrence when `all`).
// The text is returned unchanged when `oldText` is empty or equals `newText`.
QString ReplaceText(const QString &text, const QString &oldText, const QString &newText, bool all);

// Non-empty after trimming; only digits, "-" (anywhere, any number of times)
// and "."; at most one ".", and not as the first or last character.
bool IsNumberText(const QString &text);
// Non-empty after trimming and only "0"-"9".
bool IsDigitsOnly(const QString &text);
// Non-empty and contains both "@" and ".".
bool IsEmailText(const QString &text);

// Pads a text shorter than `width` bytes with floor((width - length) / 2)
// blanks in front and the rest behind; longer texts are returned unchanged.
QString CenterText(const QString &text, int width);
// The trimmed text repeated until the result is at least `width` bytes long;
// an empty text gives an empty result.
QString RepeatText(const QString &text, int width);

// Case-insensitive: the index (0-based, in characters) of the last
// occurrence of `word` in `text`, scanning occurrences from the left without
// overlap; -1 when `word` does not occur or is empty.
int LastPosOf(const QString &word, const QString &text);

// Turns spreadsheet cell text into a date text with the separators of
// `shortDateFormat` ("2024年5月1日" -> "2024-5-1", "20240501" -> "2024-05-01",
// "2024" -> "2024-01-01", "2024年5月" -> "2024-5-01"). An empty text stays
// empty; a time after the date is kept as it is.
QString NormalizeDateText(const QString &text,
                          const QString &shortDateFormat = QStringLiteral("yyyy-MM-dd"));
// Turns spreadsheet cell text into a number text ("￥1,234.50元" -> "1234.50");
// "0" when no number can be read.
QString NormalizeNumberText(const QString &text);

// The key used when none (or a blank one) is given.
inline constexpr char16_t kDefaultPasswordKey[] = u"QuarryBoxFern";
// Reversible coding of legacy stored passwords over their GBK bytes. Encoding
// gives upper-case hex that differs from call to call; decoding gives the
// original text, or an empty text when the input is not such a code. Empty
// text, and text made only of double-byte characters, give an empty result.
QString CodePassword(const QString &text, const QString &key, bool encode);

} // namespace zv
