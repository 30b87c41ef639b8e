#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

// Word lists the data generator composes goods and member names from, and
// the name fragments the look-up benchmark searches for. Common words come
// first in each list (the generator picks with a Zipf-like weight); the rare
// brands are given to about one goods row in 20,000 each.
namespace zvtools::vocab {

struct Category {
    QString type;            // goods type ("商品类型")
    QStringList products;    // product words, most common first
    QStringList specs;       // package / size words
};

const QVector<Category> &Categories();
const QStringList &Brands();        // most common first
const QStringList &RareBrands();    // uncommon characters, few goods each
const QStringList &Qualifiers();    // flavour / variety words
const QStringList &Origins();       // "产地类型"
const QStringList &Cities();        // member addresses
const QStringList &Shelves();       // "货位类型"
const QStringList &SupplierWords(); // parts of supplier names
const QStringList &Surnames();      // member names
const QStringList &GivenChars();

// Fragments the look-up benchmark uses for its name cases.
struct Fragments {
    QStringList common1, rare1, common2, rare2, common3, rare3;
};
const Fragments &NameFragments();

} // namespace zvtools::vocab
