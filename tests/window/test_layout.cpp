// The window's layout after a check: every control lies inside its parent and its caption
// fits. With KAVRILO_SCREENSHOT_DIR set, the four pages are saved there to be looked at.

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "OutputsDialog.h"
#include "WindowFixture.h"

namespace {

// Walks the direct children of Parent and recurses into each one, so every widget under a page is
// measured against its own parent. A failure is reported as the page name, a slash and the child's
// object name. The same Page string is passed all the way down, so a deep child is still reported
// under its page.
void ExpectNothingClipped(const QWidget* Parent, const QString& Page) {
    for (const QWidget* Child : Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isHidden reads only the widget's own hidden flag, so the children of a page that has
        // never been shown are still checked. Top-level windows such as dialogs are skipped
        // because their geometry is not in the parent's coordinates.
        if (Child->isHidden() || Child->isWindow())
            continue;
        const std::string Name = (Page + QLatin1Char('/') + Child->objectName()).toStdString();
        // geometry() is in the parent's coordinates and rect() starts at the origin, so the whole
        // child must lie inside the parent. A child that overhangs by a single pixel fails.
        EXPECT_TRUE(Parent->rect().contains(Child->geometry())) << Name;
        const bool Captioned = qobject_cast<const QLabel*>(Child) != nullptr ||
                               qobject_cast<const QAbstractButton*>(Child) != nullptr;
        // Push buttons are tested on their caption alone. Other labels and buttons, such as check
        // boxes, are held to their size hint.
        const auto* Label = qobject_cast<const QLabel*>(Child);
        if (const auto* Button = qobject_cast<const QPushButton*>(Child)) {
            // The style's minimum button width is no clipping; the caption must fit.
            const QString Caption = QString(Button->text()).remove(QLatin1Char('&'));
            // The 8 pixels are room for the button's margins. For example, a caption that is 60
            // pixels wide needs a button wider than 68 pixels.
            EXPECT_GT(Button->width(), Button->fontMetrics().horizontalAdvance(Caption) + 8)
                << Name;
        } else if (Captioned && !(Label != nullptr && Label->text().isEmpty())) {
            EXPECT_GE(Child->width(), Child->sizeHint().width()) << Name;
        }
        // Group boxes are not in Captioned, so their title is measured here against the box's
        // width.
        if (const auto* Group = qobject_cast<const QGroupBox*>(Child)) {
            EXPECT_GE(Group->width(), Group->fontMetrics().horizontalAdvance(Group->title()))
                << Name;
        }
        ExpectNothingClipped(Child, Page);
    }
}

} // namespace

// CompleteSettings(true) and WaitIdle let the window settle after a check before anything is
// measured. A tab bar narrower than its size hint would scroll or cut tabs.
TEST_F(WindowTest, EveryPageFitsAfterACheck) {
    Store(CompleteSettings(true));
    auto Form = MakeForm();
    Form->show();
    ASSERT_TRUE(WaitIdle(*Form));
    auto* Pages = Find<QTabWidget>(*Form, "PageControlMain");
    EXPECT_GE(Pages->tabBar()->width(), Pages->tabBar()->sizeHint().width()) << "tabs cut";
    const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR");
    for (int Index = 0; Index < Pages->count(); ++Index) {
        Pages->setCurrentIndex(Index);
        // Processing events lets the newly current page lay itself out before it is measured.
        QCoreApplication::processEvents();
        ExpectNothingClipped(Pages->widget(Index), Pages->widget(Index)->objectName());
        // Each page is saved under its object name, and only when the variable names a folder.
        if (!Shots.isEmpty())
            Form->grab().save(QDir(Shots).filePath(Pages->widget(Index)->objectName() + ".png"));
    }
    const auto* Calc = Find<QLabel>(*Form, "ImageCalc");
    // The pixmap's full size, placed at the label's origin, must fit within the label's contents
    // rectangle.
    EXPECT_TRUE(Calc->contentsRect().contains(QRect(QPoint(), Calc->pixmap().size())))
        << "the cost sheet is cut";
}

TEST_F(WindowTest, ThePasswordPlaceFitsBesideTheOutputsButton) {
    Store(CompleteSettings(false));
    auto Form = MakeForm();
    Form->show();
    auto* Label = Find<QLabel>(*Form, "LabelPasswordPlace");
    const auto* Button = Find<QPushButton>(*Form, "BtnOutputs");
    // right() is the last pixel inside the label, so the strict comparison means the label and the
    // button do not overlap.
    EXPECT_LT(Label->geometry().right(), Button->geometry().left());
    for (const TPasswordPlace Place : {TPasswordPlace::Keyring, TPasswordPlace::SettingsFile,
                                       TPasswordPlace::KeyringUnavailable}) {
        Label->setText(PasswordPlaceText(Place));
        // For each of the three texts, heightForWidth gives the height the wrapped text needs at
        // the label's current width. That height must not exceed the label's actual height.
        EXPECT_LE(Label->heightForWidth(Label->width()), Label->height())
            << Label->text().toStdString();
    }
}

TEST_F(WindowTest, TheOutputsDialogFits) {
    Store(CompleteSettings(false));
    auto Form = MakeForm();
    Form->show();
    Find<QPushButton>(*Form, "BtnOutputs")->click();
    // The dialog is looked up among the form's children after the click, because the click is what
    // creates it.
    auto* Dialog = Form->findChild<TOutputsDialog*>();
    ASSERT_NE(Dialog, nullptr);
    // The dialog gets one pass of the event loop to lay out before it is measured.
    QCoreApplication::processEvents();
    ExpectNothingClipped(Dialog, QStringLiteral("FormOutputs"));
    if (const QString Shots = qEnvironmentVariable("KAVRILO_SCREENSHOT_DIR"); !Shots.isEmpty())
        Dialog->grab().save(QDir(Shots).filePath(QStringLiteral("FormOutputs.png")));
}
