/*
 * Declares the shop information window: accessors to its fields and buttons, and a public Save
 * that returns whether the data was stored.
 */
#pragma once
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "店铺信息": the shop's number, name and contact data.
class TfrmShopInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmShopInfo(QWidget *parent = nullptr);

    QLineEdit *shopNoEdit() const { return m_no; }
    QLineEdit *shopNameEdit() const { return m_name; }
    QLineEdit *phoneEdit() const { return m_phone; }
    QLineEdit *faxEdit() const { return m_fax; }
    QLineEdit *postcodeEdit() const { return m_post; }
    QLineEdit *addressEdit() const { return m_address; }
    QPlainTextEdit *noteEdit() const { return m_note; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Also run by the 保存 button; returns false when number or name is blank or storing fails.
    bool Save();

private:
    // Fills every field from the stored shop information.
    void load();
    QLineEdit *m_no, *m_name, *m_phone, *m_fax, *m_post, *m_address;
    QPlainTextEdit *m_note;
    QPushButton *m_save, *m_cancel;
};
