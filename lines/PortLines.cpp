// Pin levels from the controller's line and status reads.
#include "PortLines.h"

#include "ParPort.h"
#include "PortIO.h"

int PortLines::level(const LinePin& line)
{
    if (line.output)
        return controller_.ReadLine(line.index);
    const int bit = controller_.ReadStatus(line.index);
    if (DlPortReadFailed())
        return -1;
    return line.inverted ? 1 - bit : bit;
}

bool PortLines::set(const LinePin& line, int level)
{
    controller_.SetLine(line.index, level);
    return !DlPortReadFailed();
}
