#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "Components/TextTranslationHandler/KvTextTranslationTypes.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::ErrorHandling
{
// One failure: its code, a process-wide unique id, where and on which thread
// it happened, the text shown to the user and the values that describe it.
// Records are made complete by KvErrorFactory and then shared read-only; only
// the flags and the additional text (before registration) change afterwards.
class KvErrorData_Base
{
public:
    using Ptr = std::shared_ptr<KvErrorData_Base>;

    static constexpr int ErrorIdUndefined = -1;

    enum Flags : std::uint32_t
    {
        // The main window shows the public text when the record is cleared.
        DisplayToUser = 1,
        // The error handler posts ErrorOccurred and ClearingError for the record.
        PostNotifications = 2
    };

    KvErrorData_Base();
    KvErrorData_Base(const KvErrorData_Base&) = delete;
    KvErrorData_Base& operator=(const KvErrorData_Base&) = delete;
    virtual ~KvErrorData_Base() = default;

    virtual std::string getPublicText() const = 0;
    virtual std::string getReport() const = 0;
    virtual const std::string& getAdditionalText() const = 0;
    virtual std::string getValuesText() const = 0;
    virtual Resources::TextVariablesVector getTextVariables() const = 0;
    // Written by the raising code before the record is registered.
    virtual void setAdditionalText(std::string text) = 0;

    KvErrorCode_t getErrorCode() const noexcept { return m_error_code; }
    // Sets the code once; a second call reports an assertion and keeps the first.
    void setErrorCode(KvErrorCode_t code);
    std::string_view getErrorCodeText() const noexcept { return m_error_code_text; }

    // Reports an assertion for a record that has no id yet and gives -1.
    int getId() const;
    // Sets the id; a second call reports an assertion and stores the new id.
    void setId(int id);

    KvSourceLocationInfo getLocation() const { return m_location; }
    void setLocation(const KvSourceLocationInfo& location);

    // The thread whose wrapper clears (and so shows) the record.
    std::thread::id getThreadId() const noexcept { return m_thread_id.load(); }
    std::uint32_t& getFlags() noexcept { return m_flags; }

    // The public text of the record's text id with its text variables, in the
    // language loaded now; "Cannot translate : " + key while no translation
    // service is registered, empty for the undefined text id.
    std::string getTranslatedPublicText() const;

    // The key of the public text.
    virtual const Resources::TextKey& getTextId() const = 0;

protected:
    // The multi-line report that the error handler logs.
    std::string buildReport() const;

    // Written by the value layer once the factory has translated the text.
    virtual void setPublicText(std::string text) = 0;

    friend class KvErrorFactory;
    friend class KvErrorHandler;

    KvErrorCode_t m_error_code = ErrorCode::NotSet;
    int m_id = ErrorIdUndefined;
    KvSourceLocationInfo m_location{"", 0, ""};
    // Handed on when a helper thread's failure is passed to the thread it helped.
    std::atomic<std::thread::id> m_thread_id;
    std::uint32_t m_flags = DisplayToUser | PostNotifications;
    std::string m_error_code_text;
};
} // namespace KV::ErrorHandling
