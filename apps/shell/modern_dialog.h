#pragma once
// The frameless dialog frame of the modern themes (title bar, grips, drop
// shadow) and the modern message box.

#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace omb {

class ModernDialogSizeGrip : public QWidget {
public:
    ModernDialogSizeGrip(int row, int column, int size, QWidget* parent, bool active);
    void setActive(bool active);
    int row() const { return row_; }
    int column() const { return column_; }
    bool isActive() const { return active_; }

private:
    int row_;
    int column_;
    bool active_;
    QCursor cursor_;
};

class ModernDialogManager : public QObject {
    Q_OBJECT
public:
    enum Form { DialogForm, MainWindowForm };
    // Dialog form: builds the frame around the dialog's layout at once.
    // Main-window form: only watches the window for new child windows.
    explicit ModernDialogManager(QWidget* widget, Form form = DialogForm);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void showMaximized();
    void showMinimized();
    void showNormal();
    void close();

private:
    void buildFrame();
    bool hasShadowFrame() const;
    void setShadowMargin(bool visible);
    void setGripsActive(bool active);

    QWidget* mainWindow_ = nullptr;
    QDialog* dialog_ = nullptr;
    std::vector<ModernDialogSizeGrip*> grips_;
    QPoint pressPos_;
    QRect startGeometry_;
    bool pressed_ = false;
};

class ModernMessageBox : public QDialog {
    Q_OBJECT
public:
    // icon: 0 none, 1 information, 2 warning, 3 critical, 4 question.
    ModernMessageBox(QWidget* parent, int icon, const QString& title, const QString& text, const QString& details,
                     QDialogButtonBox::StandardButtons buttons,
                     QDialogButtonBox::StandardButton defaultButton = QDialogButtonBox::NoButton);

    void setExtraWidget(QWidget* widget);
    QWidget* extraWidget() const { return extraWidget_; }
    QPushButton* button(QDialogButtonBox::StandardButton which) const { return buttonBox_->button(which); }
    QList<QAbstractButton*> buttons() const { return buttonBox_->buttons(); }
    QLabel* textLabel() const { return textLabel_; }

    // The width at which the text wraps for an available width.
    static int textWidthLimit(int availableWidth);

private slots:
    void onButtonClicked(QAbstractButton* button);
    void onDetailsExpanded(bool expanded);

private:
    QLabel* textLabel_ = nullptr;
    QWidget* extraWidget_ = nullptr;
    QHBoxLayout* messageLayout_ = nullptr;
    QVBoxLayout* textColumn_ = nullptr;
    QDialogButtonBox* buttonBox_ = nullptr;
};

} // namespace omb
