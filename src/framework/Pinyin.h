#pragma once
#include <QString>

namespace zv {

// Upper-case pinyin initials of a text, one letter per Chinese character
// ("中国会员" -> "ZGHY"), used for the goods short code. The text is read in
// the GBK code page:
// - ASCII letters, digits and !"#$%&()*+-.:<>?@[]^ stand for themselves;
//   blanks, apostrophes, commas and the other ASCII marks give nothing;
// - full-width brackets, digits and letters give their ASCII form;
// - numbered and circled numbers ("⑤", "⒓", "㈦", "Ⅻ") give the first digit
//   of their number;
// - Greek letters give the first letter of their Latin transliteration;
// - other GBK characters give the first letter of their pinyin syllable, or
//   nothing when they have none;
// - characters outside GBK give nothing.
QString PinyinInitials(const QString &text);

} // namespace zv
