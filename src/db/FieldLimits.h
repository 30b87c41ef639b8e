#pragma once
// What a text column of the business database can hold, read from the
// schema's definitions: the same limit on both engines (the embedded engine
// would store any length, the server refuses what its column cannot hold),
// and no character that a server refuses or that is no character at all
// (NUL, half of a surrogate pair). Windows and services check a text here
// before it is written, so nothing reaches the server that it must refuse.
#include <QString>

namespace fieldlimits {

// The most characters the column holds; 0 when it has no limit (a memo
// column) or is not a text column of the schema.
int MaxLength(const QString &table, const QString &column);

// Characters the text has as the server counts them (a character outside
// the basic plane is one, not two).
int CharacterCount(const QString &text);

// Whether the text holds a character that cannot be stored: NUL or a lone
// surrogate.
bool HasBadCharacter(const QString &text);

// The message for a text that the column cannot take, naming the field
// (`field`, or the column's name when empty); empty when it can be stored.
QString CheckText(const QString &table, const QString &column, const QString &text, const QString &field = {});

// The two messages, for windows that check a field of their own.
QString TooLongMessage(const QString &field, int maxLength);
QString BadCharacterMessage(const QString &field);

} // namespace fieldlimits
