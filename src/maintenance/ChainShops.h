#pragma once
#include <QString>
#include <QVector>

class Database;
class TZelvorin;

// The shops of the chain ("店面信息").
namespace chainshops {

struct Shop {
    qint64 id = 0;
    QString number, name, address, contact, phone, fax, mobile, email, note;
};

QVector<Shop> Load(Database &db);
// The shops whose number or name contains the text (trimmed, taken as it
// is: "%" and "_" are no wildcards); every shop for an empty text.
QVector<Shop> Find(Database &db, const QString &text);
// The number of a new shop: the next free one of four digits from "0001".
QString NextNumber(TZelvorin &z);
// Checks and stores a shop: a new one (id 0) is inserted and gets its id, a
// changed one writes only the fields changed from `read`. Empty when
// stored, else the message ("连锁店名称不能为空，请你重新输入",
// "该连锁店名称已经存在，请你重新输入", or that another workstation changed it).
QString Save(Database &db, const Shop &read, Shop &shop);
void Remove(Database &db, qint64 id);

} // namespace chainshops
