#include "SaleFixture.h"
class TstSaleHolds : public QObject {
    Q_OBJECT
};
QTEST_GUILESS_MAIN(TstSaleHolds)
#include "tst_saleholds.moc"
