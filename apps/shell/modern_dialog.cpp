#include "apps/shell/modern_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopWidget>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegExp>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <iostream>

#include "apps/shell/application_base.h"
#include "apps/shell/theme.h"
#include "apps/widgets/collapsible_group_box.h"
#include "apps/widgets/widget_utils.h"

namespace omb {

ModernDialogSizeGrip::ModernDialogSizeGrip(int row, int column, int size, QWidget* parent, bool active)
    : QWidget(parent), row_(row), column_(column), active_(active)
{
    setObjectName("SizeGrip");
    bool corner = row != 1 && column != 1;
    if (corner) setFixedSize(size, size);
    else if (row != 1) setFixedHeight(size);
    else setFixedWidth(size);
    if (row != 1 && column == 1) cursor_ = QCursor(Qt::SizeVerCursor);
    else if (row == 1) cursor_ = QCursor(Qt::SizeHorCursor);
    else if ((row == 0) == (column == 0)) cursor_ = QCursor(Qt::SizeFDiagCursor);
    else cursor_ = QCursor(Qt::SizeBDiagCursor);
    if (active) setCursor(cursor_);
}

void ModernDialogSizeGrip::setActive(bool active)
{
    active_ = active;
    setCursor(active ? cursor_ : QCursor(Qt::ArrowCursor));
}

ModernDialogManager::ModernDialogManager(QWidget* widget, Form form) : QObject(widget)
{
    if (form == MainWindowForm) {
        mainWindow_ = widget;
        widget->installEventFilter(this);
        return;
    }
    dialog_ = qobject_cast<QDialog*>(widget);
    buildFrame();
}

bool ModernDialogManager::hasShadowFrame() const
{
    return dialog_ && Theme::windowShadow() && dialog_->property("modern_theme_shadow_").toBool();
}

void ModernDialogManager::setShadowMargin(bool visible)
{
    if (hasShadowFrame() && dialog_->layout()) dialog_->layout()->setContentsMargins(QMargins() + (visible ? 20 : 0));
}

void ModernDialogManager::setGripsActive(bool active)
{
    if (!dialog_) return;
    for (auto* grip : grips_) grip->setActive(active);
}

void ModernDialogManager::buildFrame()
{
    QDialog* d = dialog_;
    if (!d || !d->layout() || d->property("modern_theme_").toBool()) return;
    bool messageBox = qobject_cast<QMessageBox*>(d) || qobject_cast<ModernMessageBox*>(d);
    int f = QFontInfo(d->font()).pixelSize();
    if (f == 0) f = 11;
    int thickness = f * 12 / 11;

    QFont titleFont = d->font();
    if (titleFont.pointSizeF() > 0) titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    else titleFont.setPixelSize(static_cast<int>(titleFont.pixelSize() * 1.25));

    auto* titleBar = new QWidget;
    titleBar->setObjectName("TitleBar");
    titleBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    titleBar->installEventFilter(this);
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setSpacing(0);
    titleLayout->setContentsMargins(0, 0, 0, f * 10 / 11);

    if (d->windowIcon().cacheKey() != QApplication::windowIcon().cacheKey()) {
        auto* icon = new QLabel;
        icon->setObjectName("TitleIcon");
        int size = ApplicationBase::themeLargeIconSize();
        icon->setPixmap(d->windowIcon().pixmap(QSize(size, size)));
        titleLayout->addWidget(icon);
    }
    auto* title = new QLabel(d->windowTitle().isEmpty() ? ApplicationBase::fullName() : d->windowTitle());
    title->setObjectName("TitleLabel");
    title->setFont(titleFont);
    connect(d, &QWidget::windowTitleChanged, title, &QLabel::setText);
    titleLayout->addWidget(title);
    titleLayout->addStretch();
    auto addButton = [&](const char* name, void (ModernDialogManager::*slot)()) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        connect(button, &QToolButton::clicked, this, slot);
        titleLayout->addWidget(button);
    };
    if (d->windowFlags() & Qt::WindowMinimizeButtonHint) addButton("MinimizeButton", &ModernDialogManager::showMinimized);
    if (d->windowFlags() & Qt::WindowMaximizeButtonHint) addButton("MaximizeButton", &ModernDialogManager::showMaximized);
    addButton("CloseButton", &ModernDialogManager::close);

    auto* content = new QWidget;
    content->setObjectName("Content");
    QLayout* own = d->layout();
    content->setLayout(own);
    own->setContentsMargins(0, 0, 0, 0);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(titleBar);
    column->addWidget(content);

    bool shadow = Theme::windowShadow() && d->property("modern_theme_shadow_").toBool();
    QWidget* host = d;
    if (shadow) {
        host = new QWidget;
        host->setObjectName("Frame");
        host->setAutoFillBackground(true);
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(column, 1, 1);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (r == 1 && c == 1) continue;
            auto* grip = new ModernDialogSizeGrip(r, c, thickness, host, !messageBox);
            grid->addWidget(grip, r, c);
            grips_.push_back(grip);
            if (!messageBox) grip->installEventFilter(this);
        }
    }
    host->setLayout(grid);
    if (shadow) {
        auto* effect = new QGraphicsDropShadowEffect(host);
        effect->setColor(Qt::black);
        effect->setBlurRadius(20);
        effect->setOffset(0, 0);
        host->setGraphicsEffect(effect);
        auto* outer = new QVBoxLayout(d);
        outer->setSpacing(0);
        outer->setContentsMargins(20, 20, 20, 20);
        outer->addWidget(host);
        d->resize(d->width() + 40, d->height() + 40);
    }
    activateLayouts(d);
    d->setWindowFlags(d->windowFlags() | Qt::FramelessWindowHint);
    if (Theme::windowShadow()) d->installEventFilter(this);
    d->setProperty("modern_theme_", true);
}

bool ModernDialogManager::eventFilter(QObject* watched, QEvent* event)
{
    if (Theme::windowShadow() && event->type() == QEvent::ChildAdded &&
        (watched == mainWindow_ || (dialog_ && watched == dialog_))) {
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (child && (child->windowFlags() & 3)) {
            child->setAttribute(Qt::WA_TranslucentBackground, true);
            child->setProperty("modern_theme_shadow_", true);
        }
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonRelease) pressed_ = false;
    if (!dialog_) return QObject::eventFilter(watched, event);
    if (watched == dialog_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Close)) {
        dialog_->reject();
        return QObject::eventFilter(watched, event);
    }
    auto* grip = watched->objectName() == "SizeGrip" ? static_cast<ModernDialogSizeGrip*>(watched) : nullptr;
    bool titleBar = watched->objectName() == "TitleBar";
    if (!grip && !titleBar) return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        pressPos_ = dialog_->mapFromGlobal(mouse->globalPos());
        startGeometry_ = dialog_->geometry();
        pressed_ = true;
    } else if (event->type() == QEvent::MouseMove && pressed_ && (mouse->buttons() & Qt::LeftButton)) {
        QPoint p = dialog_->mapFromGlobal(mouse->globalPos());
        p = dialog_->mapToParent(p);
        int px = pressPos_.x(), py = pressPos_.y();
        int W = startGeometry_.width(), H = startGeometry_.height();
        if (grip && grip->isActive()) {
            QRect r = dialog_->geometry();
            switch (grip->row() * 3 + grip->column()) {
            case 0: r.setTopLeft(QPoint(p.x() - px, p.y() - py)); break;
            case 1: r.setTop(p.y() - py); break;
            case 2: r.setTopRight(QPoint(p.x() + W - px, p.y() - py)); break;
            case 3: r.setLeft(p.x() - px); break;
            case 5: r.setRight(p.x() + W - px); break;
            case 6: r.setBottomLeft(QPoint(p.x() - px, H + p.y() - py)); break;
            case 7: r.setBottom(H + p.y() - py); break;
            case 8: r.setBottomRight(QPoint(p.x() + W - px, H + p.y() - py)); break;
            default: break;
            }
            bool w = dialog_->minimumWidth() <= r.width() && r.width() <= dialog_->maximumWidth();
            bool h = dialog_->minimumHeight() <= r.height() && r.height() <= dialog_->maximumHeight();
            QRect cur = dialog_->geometry();
            if (w && h) dialog_->setGeometry(r);
            else if (w) dialog_->setGeometry(r.x(), cur.y(), r.width(), cur.height());
            else if (h) dialog_->setGeometry(cur.x(), r.y(), cur.width(), r.height());
        } else if (titleBar) {
            if (dialog_->isMaximized()) {
                auto* bar = static_cast<QWidget*>(watched);
                int oldWidth = bar->width();
                showNormal();
                int newWidth = bar->width();
                int half = newWidth / 2;
                if (half < px) px = half >= oldWidth - px ? newWidth + px - oldWidth : half;
                if (hasShadowFrame()) {
                    px += 20;
                    py += 20;
                }
                pressPos_ = QPoint(px, py);
            }
            dialog_->move(p.x() - px, p.y() - py);
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && titleBar && mouse->button() == Qt::LeftButton &&
               (dialog_->windowFlags() & Qt::WindowMaximizeButtonHint)) {
        showMaximized();
    }
    return QObject::eventFilter(watched, event);
}

void ModernDialogManager::showMaximized()
{
    if (!dialog_) return;
    if (dialog_->isMaximized()) return showNormal();
    setShadowMargin(false);
    setGripsActive(false);
    dialog_->showMaximized();
}

void ModernDialogManager::showMinimized()
{
    if (!dialog_) return;
    if (dialog_->isMinimized()) return showNormal();
    setGripsActive(false);
    setShadowMargin(false);
    dialog_->showMinimized();
}

void ModernDialogManager::showNormal()
{
    if (!dialog_) return;
    setShadowMargin(true);
    setGripsActive(true);
    dialog_->showNormal();
}

void ModernDialogManager::close()
{
    if (dialog_) dialog_->reject();
}

int ModernMessageBox::textWidthLimit(int w)
{
    int limit = std::min(w / 2, 500);
    if (limit < 200) limit = static_cast<int>(w * 0.75);
    return limit;
}

ModernMessageBox::ModernMessageBox(QWidget* parent, int icon, const QString& title, const QString& text,
                                   const QString& details, QDialogButtonBox::StandardButtons buttons,
                                   QDialogButtonBox::StandardButton defaultButton)
    : QDialog(parent, Qt::Dialog)
{
    buttonBox_ = new QDialogButtonBox(buttons, this);
    QSize available = QApplication::desktop() ? QApplication::desktop()->availableGeometry(this).size()
                                              : (parent ? parent->size() : QSize(1024, 768));
    int limit = textWidthLimit(available.width());
    QString plain = text;
    plain.remove(QRegExp("<[^>]*>"));
    QRect measured = fontMetrics().boundingRect(QRect(0, 0, limit, 1),
                                                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, plain);
    textLabel_ = new QLabel(text, this);
    textLabel_->setTextFormat(Qt::RichText);
    textLabel_->setOpenExternalLinks(true);
    textLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textLabel_->setWordWrap(true);
    textLabel_->setMinimumSize(measured.size());

    QIcon iconImage;
    switch (icon) {
    case 0: break;
    case 1: iconImage = style()->standardIcon(QStyle::SP_MessageBoxInformation); break;
    case 2: iconImage = style()->standardIcon(QStyle::SP_MessageBoxWarning); break;
    case 3: iconImage = style()->standardIcon(QStyle::SP_MessageBoxCritical); break;
    case 4: iconImage = style()->standardIcon(QStyle::SP_MessageBoxQuestion); break;
    default: std::cerr << "ModernMessageBox: Unsupported icon" << std::endl; break;
    }
    messageLayout_ = new QHBoxLayout;
    messageLayout_->setContentsMargins(0, 0, 0, 0);
    messageLayout_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (!iconImage.isNull()) {
        auto* iconLabel = new QLabel(this);
        int size = ApplicationBase::theme() ? ApplicationBase::theme()->largeIconSize() : 32;
        iconLabel->setPixmap(iconImage.pixmap(QSize(size, size)));
        messageLayout_->addWidget(iconLabel);
    }
    messageLayout_->addWidget(textLabel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(messageLayout_);
    layout->addWidget(buttonBox_);
    if (!details.isEmpty()) {
        auto* edit = new QPlainTextEdit(this);
        edit->setReadOnly(true);
        edit->setPlainText(details);
        edit->setFixedHeight(static_cast<int>(100 * Theme::scale()));
        auto* group = new CollapsibleGroupBox(tr("Details"), this);
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->addWidget(edit);
        group->setChecked(false);
        layout->addWidget(group);
        layout->addStretch();
        connect(group, &QGroupBox::toggled, this, &ModernMessageBox::onDetailsExpanded);
    }
    if (QPushButton* b = buttonBox_->button(defaultButton)) b->setDefault(true);
    setWindowTitle(title);
    connect(buttonBox_, &QDialogButtonBox::clicked, this, &ModernMessageBox::onButtonClicked);
}

void ModernMessageBox::onButtonClicked(QAbstractButton* button)
{
    if (button) done(buttonBox_->standardButton(button));
}

void ModernMessageBox::onDetailsExpanded(bool) { fitToContents(this, 2); }

void ModernMessageBox::setExtraWidget(QWidget* widget)
{
    if (widget == extraWidget_) return;
    if (!textColumn_) {
        textColumn_ = new QVBoxLayout;
        textColumn_->setContentsMargins(0, 0, 0, 0);
        messageLayout_->removeWidget(textLabel_);
        textColumn_->addWidget(textLabel_);
        messageLayout_->addLayout(textColumn_);
    }
    delete extraWidget_;
    extraWidget_ = widget;
    if (widget) textColumn_->addWidget(widget, 0, Qt::AlignLeft);
}

} // namespace omb
