/*
 * Hands controllers and projects to workers and back through their RecordOwner. It emits
 * handingOver only when a controller passes from the GUI thread to a worker, and takenBack only
 * once no worker holds it. When checks are on, requireGuiOwns ends the program with qFatal if a
 * worker holds the records.
 */
#include "ui/workers/RecordOwnership.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"

namespace {

// Off until setChecked(true), so requireGuiOwns does nothing by default.
bool s_checked = false;

[[noreturn]] void Violation(const char *what, const char *where, int workers)
{
    qFatal("one owner per record: %s read the records of a %s while %d worker operation(s) held them", where, what,
           workers);
}

} // namespace

RecordOwnership &RecordOwnership::instance()
{
    static RecordOwnership ownership;
    return ownership;
}

void RecordOwnership::setChecked(bool on)
{
    s_checked = on;
}

bool RecordOwnership::checked()
{
    return s_checked;
}

void RecordOwnership::handToWorker(JxKYRController *controller)
{
    if (!controller)
        return;
    // Taken while the records are still the GUI thread's.
    if (!controller->RecordOwner.WithWorker())
        emit instance().handingOver(controller);
    controller->RecordOwner.HandToWorker();
}

void RecordOwnership::handToWorker(JxKYRProject *project)
{
    if (project)
        project->RecordOwner.HandToWorker();
}

void RecordOwnership::takeBack(JxKYRController *controller)
{
    // A controller no worker holds is skipped, so a repeated takeBack neither calls TakeBack nor
    // emits takenBack.
    if (!controller || !controller->RecordOwner.WithWorker())
        return;
    controller->RecordOwner.TakeBack();
    if (!controller->RecordOwner.WithWorker())
        emit instance().takenBack(controller);
}

void RecordOwnership::takeBack(JxKYRProject *project)
{
    if (project)
        project->RecordOwner.TakeBack();
}

bool RecordOwnership::withWorker(const JxKYRController *controller)
{
    return controller && controller->RecordOwner.WithWorker();
}

bool RecordOwnership::withWorker(const JxKYRProject *project)
{
    return project && project->RecordOwner.WithWorker();
}

void RecordOwnership::requireGuiOwns(const JxKYRController *controller, const char *where)
{
    if (s_checked && withWorker(controller))
        Violation("controller", where, controller->RecordOwner.Workers());
}

void RecordOwnership::requireGuiOwns(const JxKYRProject *project, const char *where)
{
    if (s_checked && withWorker(project))
        Violation("project", where, project->RecordOwner.Workers());
}
