#pragma once
#include <QByteArray>
#include <QString>

// The Compound File container of an Excel 97-2003 workbook: a 512-byte
// header, the stream in 512-byte sectors, one directory sector ("Root Entry"
// and the stream), the sector allocation table (FAT) and, for streams past
// about 7 MB, the sectors that list the FAT sectors beyond the header's 109
// (DIFAT). Streams shorter than 4096 bytes would belong in the mini stream;
// the writer pads them to 4096 bytes instead, which readers accept after the
// workbook's end record.
namespace XlsCompoundFile {

// Writes a file holding one stream named streamName. Raises ZvError.
void Write(const QString &path, const QString &streamName, QByteArray stream);

} // namespace XlsCompoundFile
