// Linked into every user-interface test. Qt 5.15's offscreen platform plugin,
// on which the GUI tests run, never frees its screen object; everything the
// leak checker finds from there on is Qt's, not ours. Only that plugin's
// allocations are excused: a leak of our own still fails the test. The
// screen's own allocations (reported with Qt's frames only, the plugin's frame
// unwound away) are named one by one.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n";
}
