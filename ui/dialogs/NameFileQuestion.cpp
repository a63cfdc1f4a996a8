/*
 * Asks the operator whether names may replace the processor's name file, but only when that file
 * could not be read and no replacement was agreed yet; agreeing is recorded on the controller.
 */
#include "ui/dialogs/NameFileQuestion.h"

#include "JxCore/JxKYRController.h"
#include "ui/common/UiServices.h"
#include "ui/texts/OperationTexts.h"

#include <QStringList>

bool MayWriteNames(QWidget *parent, JxKYRController *controller)
{
    if (!controller || !controller->NameFileUnreadable || controller->ReplaceNameFile)
        return true;
    QStringList answers;
    for (const char *answer : kReplaceNameFileAnswers)
        answers << QString::fromUtf8(answer);
    // Escape and the box's close keep the file.
    const int answer = AskChoice(parent, QString::fromUtf8(kNoticeTitle),
                                 ReplaceNameFileQuestion(controller->NameFileWhy), answers, 1);
    // Any answer but the first keeps the file and refuses the write.
    if (answer != 0)
        return false;
    // Later writes through this controller pass without asking again.
    controller->ReplaceNameFile = true;
    return true;
}
