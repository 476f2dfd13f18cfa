// The wait box and its progress marks, shared by the backup and the update.
#pragma once
#include "ui/console.h"

namespace vv {

constexpr char kUpdateMark = '\xDB';  // █
constexpr char kBackupMark = '\xDC';  // ▄

// MSG_BOX with " Message ", the wait line and the first mark.
void draw_wait_box(Console& con, char mark);
void put_mark(Console& con, char mark);

}  // namespace vv
