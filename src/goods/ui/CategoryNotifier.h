#pragma once
#include "goods/GoodsCategories.h"

#include <QObject>

// Tells the open goods windows that a lookup list of the goods archive was
// changed in its editor (a row added, renamed or deleted), so that the type
// tree and the goods rows on screen follow without reopening the window.
class CategoryNotifier : public QObject {
    Q_OBJECT
public:
    static CategoryNotifier &instance();

signals:
    void changed(GoodsCategory category);
};
