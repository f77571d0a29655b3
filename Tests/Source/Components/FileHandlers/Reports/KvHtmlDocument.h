#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <vector>

namespace KV::Test
{
// A page parsed by libxml2's HTML parser (as a browser would, recovering
// from what it does not know), queried with XPath.
//
//   KvHtmlDocument page(text);
//   page.texts("//h2");                 // the text content of every h2
//   page.count("//script");
class KvHtmlDocument
{
public:
    explicit KvHtmlDocument(const std::string& html)
        : m_document(htmlReadMemory(html.data(), static_cast<int>(html.size()), "report.html", "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                        HTML_PARSE_NONET),
                     &xmlFreeDoc)
    {
    }

    bool isParsed() const { return m_document != nullptr; }

    // The text content of every node the expression selects, in document order.
    std::vector<std::string> texts(const std::string& expression) const
    {
        std::vector<std::string> result;
        forEach(expression,
                [&result](xmlNodePtr node)
                {
                    xmlChar* content = xmlNodeGetContent(node);
                    result.emplace_back(content != nullptr ? reinterpret_cast<const char*>(content) : "");
                    xmlFree(content);
                });
        return result;
    }

    int count(const std::string& expression) const
    {
        int found = 0;
        forEach(expression, [&found](xmlNodePtr) { ++found; });
        return found;
    }

    // The one text the expression selects, or "<none>" / "<several>".
    std::string text(const std::string& expression) const
    {
        const auto all = texts(expression);
        if (all.size() == 1)
            return all.front();
        return all.empty() ? "<none>" : "<several>";
    }

private:
    template <class Visit>
    void forEach(const std::string& expression, Visit visit) const
    {
        if (m_document == nullptr)
            return;
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(m_document.get()),
                                                                                 &xmlXPathFreeContext);
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context.get()),
            &xmlXPathFreeObject);
        if (result == nullptr || result->nodesetval == nullptr)
            return;
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            visit(result->nodesetval->nodeTab[i]);
    }

    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> m_document;
};
} // namespace KV::Test
