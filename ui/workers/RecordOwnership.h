#pragma once
// One owner per record. While a worker runs an operation on a controller,
// that controller's records are the worker's (JxCore/JxRecordOwner.h): the
// GUI thread reads only the progress record and what its views and canvases
// already hold, or what the operation hands back with its result.
//
// A worker takes the records when its operation is started
// (KYRThread::startInTurn) and the GUI thread takes them back when it
// handles the result, before the owner's own result step runs. A canvas
// that shows a controller's records holds its picture while a worker has
// them (handingOver, takenBack).
//
// The GUI thread's entry points that read records name themselves to
// requireGuiOwns: the canvas's road to its controller, the attribute panel,
// a rebuild of the views, a send's preparation, the paint. With the checks
// on (every test program of the user interface turns them on) a read of
// records that a worker holds ends the program at once, with the entry
// point in the message, so an ordinary test fails where the rule breaks.

#include <QObject>

class JxKYRController;
class JxKYRProject;

class RecordOwnership : public QObject
{
    Q_OBJECT

public:
    static RecordOwnership &instance();

    static void setChecked(bool on);
    static bool checked();

    // GUI thread, before the worker's operation starts; a connect's worker
    // takes the project with its current controller.
    static void handToWorker(JxKYRController *controller);
    static void handToWorker(JxKYRProject *project);
    // GUI thread, when the result is taken (or the worker goes without one).
    static void takeBack(JxKYRController *controller);
    static void takeBack(JxKYRProject *project);
    static bool withWorker(const JxKYRController *controller);
    static bool withWorker(const JxKYRProject *project);

    // where (an entry point of the GUI thread) is about to read the records.
    static void requireGuiOwns(const JxKYRController *controller, const char *where);
    static void requireGuiOwns(const JxKYRProject *project, const char *where);

signals:
    // A worker is about to take controller's records: what is to be shown
    // of them meanwhile is taken now.
    void handingOver(JxKYRController *controller);
    // No worker holds controller's records any more.
    void takenBack(JxKYRController *controller);
};
