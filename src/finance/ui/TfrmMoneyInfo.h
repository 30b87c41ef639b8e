#pragma once
#include "db/Database.h"

#include <QDialog>
#include <QHash>

class QLabel;

// "统计信息": one stored statistic, its figures grouped as the fund windows
// group them. Esc closes it.
class TfrmMoneyInfo : public QDialog {
    Q_OBJECT
public:
    // Reads the row `id`; missing() when it is gone.
    explicit TfrmMoneyInfo(qint64 id, QWidget *parent = nullptr);
    bool missing() const { return m_missing; }
    // The value label of a stored column ("(销售信息)销售总额", "开始日期", ...).
    QLabel *value(const QString &column) const { return m_values.value(column); }

private:
    bool m_missing = true;
    QHash<QString, QLabel *> m_values;
};
