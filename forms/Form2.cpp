#include "Form2.h"

#include <QLabel>
#include <QPushButton>

#include "fonts.h"
#include "icon.h"
#include "twips.h"
#include "window_caption.h"

namespace kakeru {

namespace {

constexpr QRect kClientArea = TwipsRect(3735, 3765, 4935, 1095);
constexpr QRect kPicture1Geometry = TwipsRect(120, 240, 615, 615);
constexpr QRect kLabel1Geometry = TwipsRect(840, 120, 3375, 375);
constexpr QRect kLabel2Geometry = TwipsRect(840, 480, 3135, 375);
constexpr QRect kCommand1Geometry = TwipsRect(4080, 840, 735, 255);
constexpr qreal kLabel1PointSize = 11.25;

QLabel* MakeLabel(const char* name, const QString& text, const QRect& geometry, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

Form2::Form2(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromUtf8(kWindowCaption));
    setAttribute(Qt::WA_DeleteOnClose); // the close box destroys; OK only hides

    picture1_ = MakeLabel("Picture1", QString(), kPicture1Geometry, this);
    // Drawn for the screen's pixels (see showEvent), at its logical place.
    picture1_->setPixmap(ProgramIcon(picture1_->devicePixelRatioF()));
    picture1_->setAccessibleName(QStringLiteral("カケルドンのアイコン"));
    // A picture box paints the system's window colours (white on most desktops),
    // not the dialog grey around it.
    picture1_->setBackgroundRole(QPalette::Base);
    picture1_->setForegroundRole(QPalette::Text);
    picture1_->setAutoFillBackground(true);

    QLabel* label1 = MakeLabel("Label1", QStringLiteral("モグタロウのカケルドン"),
                               kLabel1Geometry, this);
    label1->setFont(GothicFont(kProportionalGothicFace, kLabel1PointSize));
    MakeLabel("Label2", kVersionLine, kLabel2Geometry, this);

    auto* command1 = new QPushButton(QStringLiteral("OK"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setGeometry(kCommand1Geometry);
    command1->setDefault(true);
    connect(command1, &QPushButton::clicked, this, &Form2::Command1_Click);

    setFixedSize(kClientArea.size());
    setGeometry(kClientArea);
}

/* The box may be shown on a screen of another scale than the one it was
   made on: the icon is drawn for the screen it is shown on. */
void Form2::showEvent(QShowEvent* event)
{
    const qreal ratio = picture1_->devicePixelRatioF();
    if (picture1_->pixmap().devicePixelRatio() != ratio)
        picture1_->setPixmap(ProgramIcon(ratio));
    QDialog::showEvent(event);
}

void Form2::hideEvent(QHideEvent* event)
{
#ifdef Q_OS_WASM
    // The page gives the keys to no window when one hides: the window that
    // owns the box gets them back, as a desktop hands them on.
    if (QWidget* owner = parentWidget())
        owner->activateWindow();
#endif
    QDialog::hideEvent(event);
}

void Form2::Command1_Click()
{
    hide();
}

/* Since Qt 6.3 QDialog::done() closes the window, and a close would destroy
   it here; only the close box may do that. */
void Form2::done(int result)
{
    setResult(result);
    hide();
}

} // namespace kakeru
