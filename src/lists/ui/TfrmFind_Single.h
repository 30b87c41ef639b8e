#pragma once
// "单项查询": one condition on one column.
#include "lists/QueryCondition.h"
#include "lists/ui/RunQueryDialog.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

class TfrmFind_Single : public QDialog {
    Q_OBJECT
public:
    // `options` with its columns, connection and look-ups filled in
    // (RunQueryDialog does that).
    explicit TfrmFind_Single(const QueryDialogOptions &options, QWidget *parent = nullptr);

    // The answer text after "确定(&F)" (see RunQueryDialog.h).
    QString answer() const { return m_answer; }
    // The operator asked for the multi-condition dialog (" 多项查询 ").
    bool switchRequested() const { return m_switch; }

    QComboBox *itemBox() const { return m_item; }
    QLineEdit *textEdit() const { return m_text; }
    QToolButton *pickButton() const { return m_pick; }
    QLineEdit *fromEdit() const;   // the number or date box shown
    QLineEdit *toEdit() const;
    QRadioButton *yesButton() const { return m_yes; }
    QRadioButton *noButton() const { return m_no; }
    QCheckBox *fuzzyBox() const { return m_fuzzy; }
    QCheckBox *narrowBox() const { return m_narrow; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *switchButton() const { return m_switchButton; }

private:
    void itemChanged();
    void pick();
    void confirm();
    const QueryColumn *currentColumn() const;

    QueryDialogOptions m_options;
    QueryCondition::Builder m_builder;
    QComboBox *m_item;
    QStackedWidget *m_editors;
    QLineEdit *m_text;
    QToolButton *m_pick;
    QLineEdit *m_numFrom, *m_numTo, *m_dateFrom, *m_dateTo;
    QRadioButton *m_yes, *m_no;
    QCheckBox *m_fuzzy, *m_narrow;
    QPushButton *m_ok, *m_cancel, *m_switchButton;
    QString m_answer;
    bool m_switch = false;
};
