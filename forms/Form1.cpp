#include "Form1.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QTimer>

#include "Form2.h"
#include "announcer.h"
#include "caption_label.h"
#include "fonts.h"
#include "key_mapping.h"
#include "twips.h"
#include "window_caption.h"

namespace kakeru {

namespace {

const QColor kFieldGreen(0, 128, 0);
const QColor kLabelText(255, 255, 255);
constexpr QRect kClientArea = TwipsRect(3675, 1695, 4515, 1590);

enum class Background { Transparent, Green };

struct LabelDesign {
    const char* name;
    QRect geometry;
    const char* caption;
    Background background;
    const QString& face;
    qreal pointSize;
    FontStyle style;
};

const LabelDesign kLabelDesigns[] = {
    {"Label1", TwipsRect(480, 0, 2535, 735), "Label1", Background::Transparent,
     kFixedGothicFace, 36, {.bold = true}},
    {"Label2", TwipsRect(360, 840, 2295, 495), "答え  ", Background::Transparent,
     kProportionalGothicFace, 24, {.underline = true}},
    {"Label3", TwipsRect(2640, 1080, 1335, 375), "残り60秒", Background::Transparent,
     kProportionalGothicFace, 15.75, {}},
    {"Label4", TwipsRect(240, 120, 3855, 1335), "モグタロウの     カケルドン", Background::Green,
     kProportionalGothicFace, 24, {.bold = true}},
    {"Label5", TwipsRect(120, 120, 3855, 495), "", Background::Green,
     kProportionalGothicFace, 24, {.bold = true}},
    {"Label6", TwipsRect(120, 720, 4335, 495), "Label6", Background::Green,
     kProportionalGothicFace, 24, {.bold = true}},
};
static_assert(std::size(kLabelDesigns) == std::size(kAllLabels));

struct LevelItemDesign {
    const char* name;
    const char* caption;
};

const LevelItemDesign kLevelItemDesigns[] = {
    {"LEVEL1", "LEVEL1"}, {"LEVEL2", "LEVEL2"}, {"LEVEL3", "LEVEL3"}};
static_assert(std::size(kLevelItemDesigns) == std::size(kAllLevelItems));

QLabel* MakeLabel(const LabelDesign& design, QWidget* client)
{
    auto* label = new CaptionLabel(QString::fromUtf8(design.caption), client);
    label->setObjectName(QLatin1String(design.name));
    label->setGeometry(design.geometry);
    label->setFont(GothicFont(design.face, design.pointSize, design.style));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kLabelText);
    palette.setColor(QPalette::Window, kFieldGreen);
    label->setPalette(palette);
    label->setAutoFillBackground(design.background == Background::Green);
    return label;
}

} // namespace

Form1::Form1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kWindowCaption));
    // Every key goes to the game raw: an input method would swallow digits.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::StrongFocus);
    nativeKeys_ = NativeKeysOfThisPlatform(); // the platform plugin is fixed for the run

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Form1Client"));
    client->setFixedSize(kClientArea.size());
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, kFieldGreen);
    client->setPalette(palette);
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    BuildLabels(client);
    announcer_ = new Announcer(client);
    BuildMenus();

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    // The coarse default may fire 5 % early or late; a game is 30 ticks long.
    timer1_->setTimerType(Qt::PreciseTimer);
    connect(timer1_, &QTimer::timeout, this, &Form1::Timer1_Timer);

    // Fixed single border: the window is exactly menu bar plus client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    // The client area below the menu bar is what sits at its place on the
    // screen; Qt's geometry is the window's inside, menu bar included.
    setGeometry(QRect(kClientArea.topLeft() - QPoint(0, centralWidget()->y()), size()));
}

QLabel* Form1::label(Label which) const
{
    return labels_[IndexOf(which)];
}

QAction* Form1::levelItem(LevelItem which) const
{
    return levelItems_[IndexOf(which)];
}

Form2* Form1::form2() const
{
    return form2_;
}

void Form1::BuildLabels(QWidget* client)
{
    for (std::size_t i = 0; i < std::size(kLabelDesigns); ++i)
        labels_[i] = MakeLabel(kLabelDesigns[i], client);
}

void Form1::BuildMenus()
{
    // The captions carry no '&': the menus have no shortcut keys that could
    // take a digit or Space away from the game.
    QMenu* level = menuBar()->addMenu(QStringLiteral("レベル"));
    level->setObjectName(QStringLiteral("LEVEL"));
    for (std::size_t i = 0; i < std::size(kLevelItemDesigns); ++i) {
        QAction* item = level->addAction(QString::fromUtf8(kLevelItemDesigns[i].caption));
        item->setObjectName(QLatin1String(kLevelItemDesigns[i].name));
        item->setCheckable(true);
        const LevelItem which = kAllLevelItems[i];
        // The game sets the check marks itself; undo the toolkit's own toggle.
        connect(item, &QAction::triggered, this, [this, item, which](bool checked) {
            item->setChecked(!checked);
            emit LevelClick(which);
        });
        levelItems_[i] = item;
    }

    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ"));
    help->setObjectName(QStringLiteral("HELP"));
    QAction* ver = help->addAction(QStringLiteral("バージョン情報"));
    ver->setObjectName(QStringLiteral("Ver"));
    connect(ver, &QAction::triggered, this, &Form1::Ver_Click);
#ifdef Q_OS_WASM
    // The page gives the keys to no window when a menu closes: this window
    // takes them back, unless the menu opened the about box, which has them.
    for (QMenu* menu : {level, help})
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (!(form2_ && form2_->isVisible()))
                    activateWindow();
            });
        });
#endif
}

void Form1::changeEvent(QEvent* event)
{
#ifdef Q_OS_WASM
    // The page stacks its windows by the last click alone: the about box is
    // put back above this window while it is open, as a desktop keeps it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && form2_ &&
        form2_->isVisible())
        form2_->raise();
#endif
    QMainWindow::changeEvent(event);
}

void Form1::showEvent(QShowEvent* event)
{
    if (!loaded_) {
        loaded_ = true;
        emit Load();
    }
    QMainWindow::showEvent(event);
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat presses count as further presses.
    emit KeyDown(GameKeyCode(KeyPressOf(*event), nativeKeys_));
    event->accept();
}

void Form1::Ver_Click()
{
    if (!form2_)
        form2_ = new Form2(this);
    form2_->showNormal();
    form2_->raise();
    form2_->activateWindow();
}

} // namespace kakeru
