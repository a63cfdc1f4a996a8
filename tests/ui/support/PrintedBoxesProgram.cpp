// The program as main() runs it, for the tests that start it as a process
// and must know what it told the operator: every box it would show is
// answered at once and written on standard output, one line each -
// "box: <text>", "question: <text>" (answered 取消), "choice: <text>"
// (answered as Escape would) - with line breaks written as "\n". It says
// "started" once its window is up, and a line "close" on standard input
// closes that window as the operator's click would.

#include "ui/common/UiServices.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/program/EndSignals.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void Print(const char *kind, QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("%s: %s\n", kind, text.toUtf8().constData());
    std::fflush(stdout);
}

class PrintedInformation final : public InformationService
{
public:
    void information(QWidget *, const QString &, const QString &text) override { Print("box", text); }
};

class PrintedConfirmation final : public ConfirmationService
{
public:
    bool confirm(QWidget *, const QString &, const QString &text) override
    {
        Print("question", text);
        return false;
    }
};

class PrintedChoice final : public ChoiceService
{
public:
    int choose(QWidget *, const QString &, const QString &text, const QStringList &, int cancel) override
    {
        Print("choice", text);
        return cancel;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    PrepareProcess();
    HandleEndSignals();
    QApplication app(argc, argv);
    PrintedInformation information;
    PrintedConfirmation confirmation;
    PrintedChoice choice;
    InformationService::install(&information);
    ConfirmationService::install(&confirmation);
    ChoiceService::install(&choice);
    const int result = RunKYRProgram(app, [](MainWindow &window) {
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
        QObject::connect(input, &QSocketNotifier::activated, &window, [&window, input] {
            char bytes[64];
            const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n <= 0)
                input->setEnabled(false);
            else if (QByteArray(bytes, int(n)).contains("close"))
                window.close();
        });
        std::printf("started\n");
        std::fflush(stdout);
    });
    InformationService::install(nullptr);
    ConfirmationService::install(nullptr);
    ChoiceService::install(nullptr);
    return result;
}
