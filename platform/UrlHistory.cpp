/*
 * Gives the cleaner a URL history object over the browser profile through a class registry.
 * urlHistoryClasses returns one shared registry whose CoCreateInstance builds a reference-counted
 * BrowserHistory and hands back the requested interface. ClearHistory fails when no profile
 * exists; otherwise it forgets the profile's visited links and clears the back/forward history of
 * its pages.
 */
#include "platform/UrlHistory.h"

#include "platform/BrowserProfile.h"

#include <QApplication>
#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace platform {
namespace {

// profile must not be null; callers check browserProfileExists first.
void clearProfileHistory(QWebEngineProfile* profile)
{
    profile->clearAllVisitedLinks();
    // Pages are found through the views that own them; asking a view for page() would
    // give a page-less view a new page on another profile.
    QList<QPointer<QWebEnginePage>> pages;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets)
        if (auto* view = qobject_cast<QWebEngineView*>(widget))
            for (QWebEnginePage* page : view->findChildren<QWebEnginePage*>(Qt::FindDirectChildrenOnly))
                if (page->profile() == profile)
                    pages << page;
    // Pages are gathered before any is cleared, and a page destroyed in between leaves a null
    // pointer that is skipped.
    for (const QPointer<QWebEnginePage>& page : pages)
        if (page)
            page->history()->clear();
}

class BrowserHistory final : public core::IUrlHistoryStg2 {
public:
    core::ResultCode QueryInterface(const core::Guid& iid, void** object) override
    {
        if (!object)
            return core::ResultNullPointer;
        if (iid == core::IID_IUrlHistoryStg2)
            *object = static_cast<core::IUrlHistoryStg2*>(this);
        else if (iid == core::IID_IUnknown)
            *object = static_cast<core::IUnknown*>(this);
        else {
            *object = nullptr;
            return core::ResultNoInterface;
        }
        // A successful query gives the caller one reference, which it must Release.
        AddRef();
        return core::ResultOk;
    }
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override
    {
        // The count starts at zero, and reaching zero deletes the object; the private destructor
        // leaves Release as the only way to destroy it.
        const std::uint32_t left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    core::ResultCode ClearHistory() override
    {
        if (!browserProfileExists())
            return core::ResultFail;
        clearProfileHistory(browserProfile());
        return core::ResultOk;
    }

private:
    ~BrowserHistory() = default;
    std::uint32_t references_ = 0;
};

class BrowserHistoryClasses final : public core::ClassRegistry {
public:
    core::ResultCode CoCreateInstance(const core::Guid& clsid, core::IUnknown* outer, std::uint32_t classContext,
                                      const core::Guid& iid, void** object) override
    {
        if (!object)
            return core::ResultNullPointer;
        *object = nullptr;
        if (outer)
            return core::ResultNoAggregation;
        // Either the in-process or the local-server context is accepted.
        if (!(clsid == core::CLSID_CUrlHistory) ||
            !(classContext & (core::ClassContextInProcess | core::ClassContextLocalServer)))
            return core::ResultClassNotRegistered;
        // No profile yet: there is no history to stand for.
        if (!browserProfileExists())
            return core::ResultServerFailed;
        auto* history = new BrowserHistory;
        history->AddRef();
        // The temporary reference keeps the object alive through the query. On success the count
        // ends at 1, held by the caller. On failure it drops to 0, the object is deleted and
        // *object stays null.
        const core::ResultCode code = history->QueryInterface(iid, object);
        history->Release();
        return code;
    }
};

} // namespace

core::ClassRegistry& urlHistoryClasses()
{
    // One registry for the whole program, built on the first call.
    static BrowserHistoryClasses classes;
    return classes;
}

} // namespace platform
