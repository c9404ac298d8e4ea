#include "workspace/NewFileContent.h"

#include <QFileInfo>

namespace NewFileContent {

QByteArray forName(const QString &name)
{
    if (QFileInfo(name).suffix().compare(QLatin1String("ipynb"), Qt::CaseInsensitive) == 0)
        return emptyNotebook();
    return {};
}

QByteArray emptyNotebook()
{
    // The notebook editor's own layout and default metadata; the notebook
    // tests hold the two together.
    return QByteArrayLiteral("{\n"
                             "  \"cells\" : [],\n"
                             "  \"metadata\" : {\n"
                             "    \"kernelspec\" : {\n"
                             "      \"display_name\" : \"Python 3\",\n"
                             "      \"language\" : \"python\",\n"
                             "      \"name\" : \"python3\"\n"
                             "    },\n"
                             "    \"language_info\" : {\n"
                             "      \"name\" : \"python\",\n"
                             "      \"version\" : \"3.12\"\n"
                             "    }\n"
                             "  },\n"
                             "  \"nbformat\" : 4,\n"
                             "  \"nbformat_minor\" : 5\n"
                             "}");
}

} // namespace NewFileContent
