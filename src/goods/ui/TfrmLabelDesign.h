#pragma once
#include "goods/LabelLayout.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

// "设计标签": the label layout of the program home. The label and sheet
// size, margins and gaps, and for each field (name, bar code, price,
// number) whether it shows, its place and size on the label and its font
// size; a sample label shows the result as it changes.
class TfrmLabelDesign : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLabelDesign(const QString &layoutPath, QWidget *parent = nullptr);

    const LabelLayout &layout() const { return m_layout; }
    // The spin box of a sheet value ("标签宽", "标签高", "纸张宽", "纸张高",
    // "左边距", "上边距", "横向间距", "纵向间距") or of a field value
    // (field key + "/" + "左", "上", "宽", "高", "字号").
    QDoubleSpinBox *spin(const QString &name) const { return m_spins.value(name); }
    QCheckBox *visibleBox(const QString &key) const { return m_visible.value(key); }
    QLabel *sample() const { return m_sample; }
    QLabel *sheetInfo() const { return m_sheetInfo; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *defaultButton() const { return m_default; }

    bool saveLayout();

private:
    void showLayout();
    void readLayout();
    void refreshSample();

    QString m_path;
    LabelLayout m_layout;
    QHash<QString, QDoubleSpinBox *> m_spins;
    QHash<QString, QCheckBox *> m_visible;
    QLabel *m_sample, *m_sheetInfo;
    QPushButton *m_save, *m_default, *m_cancel;
    bool m_updating = false;
};
