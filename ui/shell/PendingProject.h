#pragma once
// PENDING - stands in for "JxCore/JxKYRProject.h" until the project class
// lands. It declares only what the shell calls, with the signatures the
// project will have (file paths as wide strings, int result codes). To
// replace it: include "JxCore/JxKYRProject.h" wherever this header is
// included, then delete this file and PendingProject.cpp.

#include <string>

class JxKYRProject
{
public:
    virtual ~JxKYRProject();
    // Connects and identifies the current controller's processor.
    int ConnectCurKYR();
    // Writes the project file and one controller file per item.
    int SaveKYRProject(const std::wstring &path);
};
