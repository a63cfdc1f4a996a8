// Linked into every user-interface test: a box of the program (a notice, a
// question) that stays open with nobody to answer it would hold the test in
// the box's loop for ever, at no cost of CPU, until ctest ends the program.
// Once a box has stood for the guard's time, the test fails, naming the
// box's text, and the box is closed as its 取消 (or its close) would, so the
// test goes on to its end. Tests answer the boxes they expect through the
// service doubles, or watch them (QuestionWatch) with shorter guards.
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// A hang guard, times the build's factor (a ThreadSanitizer build runs many
// times slower).
int BoxGuardMs()
{
    const int factor = qEnvironmentVariableIntValue("KYR_HANG_FACTOR");
    return 90000 * (factor > 0 ? factor : 1);
}

class UnansweredBoxes final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box)
            return false;
        // Each showing has its guard; one that went and came back starts anew.
        const int showing = box->property(kShowing).toInt() + 1;
        box->setProperty(kShowing, showing);
        QPointer<QMessageBox> guarded(box);
        const int guardMs = BoxGuardMs();
        QTimer::singleShot(guardMs, box, [guarded, showing, guardMs] {
            if (!guarded || !guarded->isVisible() || guarded->property(kShowing).toInt() != showing)
                return;
            QTest::qFail(qPrintable(QStringLiteral("a box stood open for %1 ms with nobody to answer it: \"%2\"")
                                        .arg(guardMs)
                                        .arg(guarded->text())),
                         __FILE__, __LINE__);
            guarded->reject();
        });
        return false;
    }

private:
    static constexpr const char *kShowing = "uitestBoxShowing";
};

void GuardUnansweredBoxes()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new UnansweredBoxes(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(GuardUnansweredBoxes)
