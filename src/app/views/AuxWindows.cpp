#include "app/views/AuxWindows.h"

#include "ui/views/WindowDragArea.h"
#include "guide/views/AboutView.h"
#include "guide/views/FeaturesView.h"
#include "app/views/MainWindow.h"
#include "updater/Updater.h"
#include "localisation/L10n.h"
#include "ui/views/GlassBackdrop.h"

#include <QGuiApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace mirelto::AuxWindows {

namespace {

// The windows live as long as the process; the table is never freed, so
// they stay reachable until it ends.
QHash<QString, QPointer<QWidget>>& table()
{
    static auto* windows = new QHash<QString, QPointer<QWidget>>;
    return *windows;
}

void bringForward(QWidget* w)
{
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
}

// Takes the keyboard focus away once the window is shown and once more
// after its first activation, where the platform hands the focus to the
// first control; then it goes.
class InitialFocus : public QObject {
public:
    explicit InitialFocus(QWidget* window) : QObject(window), window_(window)
    {
        window->installEventFilter(this);
        clearSoon();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::WindowActivate) {
            clearSoon();
            window_->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    void clearSoon()
    {
        QTimer::singleShot(0, window_, [w = window_] {
            if (QWidget* focus = w->focusWidget())
                focus->clearFocus();
        });
    }

    QWidget* window_;
};

// An auxiliary window closes as Linux windows do: Escape (when no control
// inside takes it) and Ctrl+W.
class AuxWindow : public QWidget {
public:
    AuxWindow()
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    {
        auto* close = new QShortcut(this);
        QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
        if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
            keys.prepend(QKeySequence(Qt::CTRL | Qt::Key_W));
        close->setKeys(keys);
        close->setContext(Qt::WindowShortcut);
        connect(close, &QShortcut::activated, this, &QWidget::close);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

} // namespace

QWidget* show(const QString& id, const QString& title, QSize size, const Content& content)
{
    if (QWidget* existing = table().value(id)) {
        bringForward(existing);
        return existing;
    }

    auto* w = new AuxWindow;
    w->setObjectName(QStringLiteral("aux.") + id);
    w->setWindowTitle(title);
    // Closing hides; only the main window ends the application.
    w->setAttribute(Qt::WA_QuitOnClose, false);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setFixedSize(size);

    auto* backdrop = new GlassBackdrop(GlassMaterial::windowBackground, false, w);
    backdrop->setGeometry(QRect(QPoint(), size));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    if (QWidget* body = content ? content() : nullptr)
        column->addWidget(body);
    backdrop->lower();
    // Movable by any empty part of its background.
    WindowDragArea::attach(w);

    table().insert(id, w);
    new InitialFocus(w);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size);
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
    bringForward(w);
    // Only a shown window knows its frame; centre that, not the content.
    if (QScreen* screen = w->screen()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
    return w;
}

QWidget* window(const QString& id)
{
    return table().value(id);
}

QWidget* showAbout()
{
    const QString title = L10n::tr("About MirelTo", "О MirelTo");
    return show(QStringLiteral("about"), title, QSize(680, 340),
                [] {
                    AboutActions actions;
                    actions.showFeatures = [] { showFeatures(); };
                    actions.showMainWindow = [] {
                        if (MainWindow* main = MainWindow::current())
                            main->bringForward();
                    };
                    return new AboutView(Updater::shared(), std::move(actions));
                });
}

QWidget* showFeatures()
{
    const QString title = L10n::tr("Everything MirelTo does", "Всё, что умеет MirelTo");
    return show(QStringLiteral("features"), title, QSize(1100, 800),
                [] { return new FeaturesView(Updater::shared()); });
}

} // namespace mirelto::AuxWindows
