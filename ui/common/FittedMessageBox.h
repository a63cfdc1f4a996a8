#pragma once
// The program's message box: Qt's own, which fits the screen's usable area
// (its frame too) whatever it says. A box whose text fits is Qt's box as it
// is. One that would not fit - the files a start names can be a thousand -
// shows its text in three parts: the head (its first line: what happened),
// a read-only view of the lines after it that scrolls, and the end (its last
// line where that is a closing sentence: what to do; a list entry is none),
// the view no taller than the room the box has, so head, end and buttons
// stay on the screen. Nothing of the text is dropped, and text() is the
// whole text, as for any message box.
//
// The box decides as it is shown, before Qt lays out its text: where the
// lines alone are more than the screen can hold it never lays out the whole
// text as one label (nor makes a window that tall), which costs far more
// than the view, which lays out only the lines it shows. Where Qt sizes the
// box again (its style or font changed after it was shown), the box fits
// itself again.

#include <QMessageBox>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

class FittedMessageBox : public QMessageBox
{
public:
    FittedMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                     QWidget *parent);

    // The box shows head, scrolling view and end (its text would not fit).
    bool scrolls() const { return m_pParts != nullptr; }
    // The parts; null while the box does not scroll, head or end also null
    // where the view holds that line (a line too long to stand above or below it).
    QLabel *head() const { return m_pHead; }
    QPlainTextEdit *middle() const { return m_pMiddle; }
    QLabel *end() const { return m_pEnd; }

    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QRect area() const;
    // The frame the box has or will have, and the one it is placed by.
    QMargins frameAllowance() const;
    QMargins placementMargins() const;
    // The frame of the box at its present size fits the area.
    bool fits() const;
    void takeScrollingForm();
    // Sizes the three parts and the box to the area.
    void fitParts();
    // After Qt sized the box (again): the scrolling form where the box does
    // not fit, the parts fitted, and a box of another size than the frame
    // it was placed as placed again around that frame's centre.
    void fitAgain(const QRect &placedFrame);

    // The lines the view holds.
    QStringList m_middleLines;
    QWidget *m_pParts = nullptr;
    QLabel *m_pHead = nullptr;
    QPlainTextEdit *m_pMiddle = nullptr;
    QLabel *m_pEnd = nullptr;
    bool m_bJudged = false;
    bool m_bFitting = false;
};
