#pragma once
// The modal questions the windows ask the operator, behind small replaceable
// services: information boxes, confirmation prompts and the open/save file
// pickers. Every window asks through these, so a test installs a double that
// records what would have been shown and answers at once, and no test blocks
// on a modal box.
//
// Each service has one current implementation (the Qt one by default);
// install() replaces it and returns the one it replaced, install(nullptr)
// brings back the default.

#include <QString>

class QWidget;

// An information box with one OK button ("提示" is the usual title).
class InformationService
{
public:
    virtual ~InformationService() = default;
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;

    static InformationService &current();
    static InformationService *install(InformationService *service);
};

// A question with 确定 and 取消; true when the operator confirmed.
class ConfirmationService
{
public:
    virtual ~ConfirmationService() = default;
    virtual bool confirm(QWidget *parent, const QString &title, const QString &text) = 0;

    static ConfirmationService &current();
    static ConfirmationService *install(ConfirmationService *service);
};

// The file pickers; an empty path means the operator cancelled.
class FilePickerService
{
public:
    virtual ~FilePickerService() = default;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;

    static FilePickerService &current();
    static FilePickerService *install(FilePickerService *service);
};

// The usual notice: an information box titled "提示".
void ShowInformation(QWidget *parent, const QString &text);
void ShowInformation(QWidget *parent, const QString &title, const QString &text);
bool AskConfirmation(QWidget *parent, const QString &title, const QString &text);
QString PickOpenFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filter);
QString PickSaveFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filter);

// The title of every notice.
extern const char kNoticeTitle[];
