# The checker of a split class's map (scripts/check-mainwindow-map.cmake) on
# small trees of its own, written under KYR_SCRATCH: a true map passes; a
# map that is wrong in every way the checker knows fails, naming exactly
# those places, at their lines also after a line that ends in a backslash;
# a header it reads nothing in fails. A checker that passes whatever it
# reads would pass the real header too.
#
#   cmake -DKYR_SCRATCH=<folder> -P tests/scripts/checkmainwindowmap_test.cmake
cmake_minimum_required(VERSION 3.16)

get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(checker "${source_dir}/scripts/check-mainwindow-map.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/Findings.cmake")
if(NOT KYR_SCRATCH)
  message(FATAL_ERROR "KYR_SCRATCH: the folder for the trees is not set")
endif()
file(REMOVE_RECURSE "${KYR_SCRATCH}")

# Runs the checker on tree/Frame.h; sets result and said (its output).
function(kyr_check tree)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DKYR_MAP_HEADER=${tree}/Frame.h" -P "${checker}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(result "${code}" PARENT_SCOPE)
  set(said "${out}${err}" PARENT_SCOPE)
endfunction()

# What every tree shares: the frame's own file and a second one.
set(frame_cpp [=[
#include "Frame.h"

Frame::Frame(int size)
    : m_size(size)
{
}

Frame::~Frame() = default;

void Frame::show()
{
    Base::show();
    helper(&Frame::show);
}
]=])
set(areas_cpp [=[
#include "Frame.h"

int Frame::move(void (Frame::*step)(int), int by)
{
    return by;
}

// Frame::commented(
    void Frame::indented();
]=])

# ---- a true map: constructor, destructor, a declaration over two lines
# with a member-pointer parameter, a body in the header, signals, members.
set(right "${KYR_SCRATCH}/right")
file(WRITE "${right}/Frame.h" [=[
#pragma once

class Frame : public Base
{
    Q_OBJECT

    // == Frame.cpp: the frame
public:
    explicit Frame(int size);
    ~Frame() override;
protected:
    void show() override;

    // == Frame.h: read access
public:
    int size() const { return m_size; }

    // == FrameAreas.cpp: the areas
private:
    int move(void (Frame::*step)(int),
             int by);

    // == moc: the signals
signals:
    void moved(int by);

    // == members: the state
private:
    struct Held
    {
        int by = 0;
    };
    int m_size = 0;
    std::function<void()> m_then;
};
]=])
file(WRITE "${right}/Frame.cpp" "${frame_cpp}")
file(WRITE "${right}/FrameAreas.cpp" "${areas_cpp}")
kyr_check("${right}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the checker refused a true map:\n${said}")
endif()

# ---- a map wrong in every way the checker knows.
set(wrong "${KYR_SCRATCH}/wrong")
file(WRITE "${wrong}/Frame.h" [=[
#pragma once

class Frame : public Base
{
    Q_OBJECT
    void early();

    // == Frame.cpp: the frame
public:
    explicit Frame(int size);
    ~Frame() override;
    int move(void (Frame::*step)(int), int by);
    void never();
    int size() const { return m_size; }

    // == Frame.h: read access
public:
    void bare();

    // == FrameGone.cpp: a file split away
private:
    void gone();

    // == moc: the signals
signals:
    void show();

    // == Frame.cpp: the frame again
private:
    void again();
};
]=])
file(WRITE "${wrong}/Frame.cpp" "${frame_cpp}\nvoid Frame::stray()\n{\n}\n")
file(WRITE "${wrong}/FrameAreas.cpp" "${areas_cpp}")
set(expected
  "Frame.h:6: early is declared before any section"
  "Frame.h:12: move stands under Frame.cpp, but FrameAreas.cpp defines it"
  "Frame.h:13: never stands under Frame.cpp, which does not define it"
  "Frame.h:14: size has its body here but stands under Frame.cpp"
  "Frame.h:18: bare stands under Frame.h without its body"
  "Frame.h:20: the section for FrameGone.cpp names no file beside the header"
  "Frame.h:26: show stands under moc, but Frame.cpp defines it"
  "Frame.h:28: a second section for Frame.cpp (one place says what it defines)"
  "Frame.h:30: again stands under Frame.cpp, which does not define it"
  "Frame.cpp:16: Frame::stray is defined here but no section of Frame.h declares it"
)
kyr_check("${wrong}")
if(result EQUAL 0)
  message(FATAL_ERROR "the checker passed a map that is not true:\n${said}")
endif()
kyr_expect_findings("${said}" "^Frame[A-Za-z]*\\.(h|cpp):[0-9]+: " ${expected})

# ---- a line ending in a backslash (a macro's continuation) joins no
# lines: a definition after it is named at its own line.
set(continued "${KYR_SCRATCH}/continued")
file(WRITE "${continued}/Frame.h" [=[
#pragma once

class Frame : public Base
{
    // == Frame.cpp: the frame
public:
    void show();
};
]=])
file(WRITE "${continued}/Frame.cpp" [=[
#include "Frame.h"

#define FRAME_STEP(by) \
    (by)

void Frame::show()
{
}

void Frame::stray()
{
}
]=])
kyr_check("${continued}")
if(result EQUAL 0)
  message(FATAL_ERROR "the checker passed a definition no section declares:\n${said}")
endif()
kyr_expect_findings("${said}" "^Frame[A-Za-z]*\\.(h|cpp):[0-9]+: "
                    "Frame.cpp:10: Frame::stray is defined here but no section of Frame.h declares it")

# ---- a header without the class: nothing read is no pass.
set(empty "${KYR_SCRATCH}/empty")
file(WRITE "${empty}/Frame.h" "#pragma once\nclass Other\n{\n};\n")
kyr_check("${empty}")
if(result EQUAL 0 OR NOT said MATCHES "nothing was checked")
  message(FATAL_ERROR "the checker passed a header it read nothing in:\n${said}")
endif()

file(REMOVE_RECURSE "${KYR_SCRATCH}")
message(STATUS "the map checker passes a true map and names every wrong place of a false one")
