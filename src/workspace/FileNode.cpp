#include "workspace/FileNode.h"

QString FileNode::name() const
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
