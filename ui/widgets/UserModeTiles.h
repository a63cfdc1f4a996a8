#pragma once
// What the user-mode list of the main window and the save popup share: the
// decoded user modes of a controller (owned, freed on every rebuild and at
// the end), the name a user mode is shown with, and its tile (slot picture
// with the number square, name, in-use badge).

#include <QPixmap>
#include <QRect>
#include <QString>

#include <cstddef>
#include <vector>

class JxKYRController;
class JxKYRModeParas;
class QImageUsermode;
struct UserMode_Info;

// The controller's user modes decoded by GetKYRUserModeParasList. The decoded
// parameter copies belong to the list: a refresh, clear() and the destructor
// free them.
class UserModeInfoList
{
public:
    UserModeInfoList();
    ~UserModeInfoList();
    UserModeInfoList(const UserModeInfoList &) = delete;
    UserModeInfoList &operator=(const UserModeInfoList &) = delete;

    // Frees the former entries and reads one entry per user mode; always 0
    // (GetKYRUserModeParasList does not fail). No controller: empty.
    int refresh(JxKYRController *controller);
    void clear();

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // True when entry i holds a decoded parameter copy.
    bool used(std::size_t i) const;
    const JxKYRModeParas *paras(std::size_t i) const;

private:
    std::vector<UserMode_Info> m_entries;
};

// The user mode's custom name, else "用户模式<i + 1>".
QString UserModeDisplayName(const JxKYRController *controller, std::size_t i);

// The slot picture of user mode i scaled into 102 x 90 (aspect kept) with the
// blue number square in its top-left corner and i + 1 in white from x =
// numberX (the save popup: 0; the main window: 10, or 2 from number 10 on).
QPixmap UserModeTilePicture(bool used, int number, int numberX);

// Shows on a tile of the main window's user-mode list slot number (from 1),
// stored or empty, badged when in use; nothing is drawn when the tile shows
// that already.
void ShowUserModeSlot(QImageUsermode &tile, bool used, int number, bool inUse);

// A checkable 102 x 90 tile with its text rectangle and the tile style
// sheet, still without picture and name. A list that will hold it passes
// its viewport as the parent, so the tile is not styled again when it moves in.
QImageUsermode *NewUserModeTile(const QRect &textGeometry, QWidget *parent = nullptr);

// A new tile (above) with the picture (badged "使用中" when inUse) and the
// name.
QImageUsermode *MakeUserModeTile(const QPixmap &picture, bool inUse, const QString &name, const QRect &textGeometry, QWidget *parent = nullptr);
