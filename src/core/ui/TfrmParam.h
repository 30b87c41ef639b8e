#pragma once
#include <QWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
struct ParameterForm;
namespace zv { class IdCardPoller; }

// "系统参数": the shop's parameters (page "||>>基本参数<<||") and the
// workstation's devices (page "||>>外设参数<<||") with their tests.
// Controls carry the name of the value they edit as their object name.
class TfrmParam : public QWidget {
    Q_OBJECT
public:
    explicit TfrmParam(QWidget *parent = nullptr);
    ~TfrmParam() override;
    QSize sizeHint() const override;

    QTabWidget *pages() const { return m_pages; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *button(const QString &caption) const;
    QLineEdit *edit(const QString &name) const;
    QComboBox *combo(const QString &name) const;
    QCheckBox *check(const QString &name) const;
    bool idPolling() const;

    // Sets every control from the values of the run.
    void ShowValues();
    // "确定(&O)": saves; true when saved.
    bool SaveValues();
    static QString PageSizeMessage() { return QStringLiteral("[分页方式]每页显示记录数必须是大于0的整数,请您重新输入"); }

signals:
    // The values were stored and the run uses them (the main window shows
    // the new POS number).
    void saved();

private:
    ParameterForm collect() const;
    QWidget *basicPage();
    QWidget *devicePage();
    QLineEdit *newEdit(const QString &name, int width = 70);
    QCheckBox *newCheck(const QString &name, const QString &caption);
    QComboBox *newCombo(const QString &name, const QStringList &items, bool editable = false);
    QButtonGroup *newRadios(const QString &name, const QStringList &captions, QWidget **row);
    void printTest();
    void drawerTest();
    void choosePrinter();
    void displayTest();
    void cardTest(bool write);
    void idTest();

    QTabWidget *m_pages;
    QPushButton *m_ok, *m_cancel;
    QButtonGroup *m_pointMode = nullptr, *m_pointRule = nullptr, *m_promoMode = nullptr, *m_promoMember = nullptr,
                 *m_returnPrice = nullptr;
    std::unique_ptr<zv::IdCardPoller> m_poller;
};

class WindowRegistry;
// Registers "TfrmParam" and "TfrmShopInfo" and installs the device services
// (printer list, swipe prompt) the windows use.
void RegisterParameterWindows(WindowRegistry &registry);
