#pragma once
#include "goods/GoodsArchive.h"

#include <QDialog>
#include <QHash>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "商品信息": the goods dialog, opened on a new row (id 0) or on a stored
// row. "保存并添加下一个(&N)" stores the row and starts the next one with the
// same type and supplier; "保存(&S)" stores and closes. The purchase price
// is shown only with the right "查看进货价及利润"; without it nothing can be
// saved either.
class TfrmSpInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSpInfo(qint64 id = 0, QWidget *parent = nullptr);

    // Whether saving is allowed (an edited row follows the list's " 修改 ").
    void setSaveAllowed(bool allowed);
    // The key of the last row stored, 0 when none was.
    qint64 savedId() const { return m_savedId; }
    bool lastSaveSucceeded() const { return m_lastSaveOk; }
    const GoodsRecord &record() const { return m_record; }
    // True when the row to edit was deleted meanwhile (the dialog said so
    // and is not to be shown).
    bool missing() const { return m_missing; }

    QLineEdit *field(const QString &column) const { return m_edits.value(column); }
    QComboBox *list(const QString &column) const { return m_lists.value(column); }
    QPlainTextEdit *introEdit() const { return m_intro; }
    QCheckBox *pointsBox() const { return m_points; }
    QCheckBox *discountBox() const { return m_discount; }
    QCheckBox *cancelledBox() const { return m_cancelled; }
    QLabel *purchasePriceLabel() const { return m_inPriceLabel; }
    QPushButton *saveNextButton() const { return m_saveNext; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Runs "保存并添加下一个(&N)" or "保存(&S)"; true when the row was stored.
    bool save(bool closeAfter);

signals:
    // A row was stored (the list window reloads).
    void saved(qint64 id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillLists();
    void showRecord();
    void readFields();
    void focusField(GoodsField f);

    GoodsRecord m_record;
    std::optional<GoodsRecord> m_original;   // the stored row as read (edits only)
    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, QComboBox *> m_lists;
    QPlainTextEdit *m_intro;
    QCheckBox *m_points, *m_discount, *m_cancelled;
    QLabel *m_inPriceLabel;
    QPushButton *m_saveNext, *m_save, *m_cancel;
    qint64 m_savedId = 0;
    bool m_lastSaveOk = false;
    bool m_saveAllowed = true;
    bool m_prepared = false;
    bool m_missing = false;
};
