// Select Language: the languages of SetupLanguages in their order; choosing another one than
// the current loads its language file before the next page.
#include <QListWidget>
#include <QPushButton>

#include "setup/command_codes.h"
#include "setup/wizard/page_rules.h"
#include "setup/wizard/pages.h"
#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

namespace {

class LanguagePage final : public WizardPage {
public:
    LanguagePage(PageContext& context, QWidget* owner) : WizardPage(context, owner, "LanguageTitle") {
        AddSidePicture();
        AddVarText(1009, {100, 9, 205, 26}, "LanguageText1");
        list_ = new QListWidget(this);
        Place(list_, 1017, {100, 39, 205, 130});
        languages_ = SplitLanguages(Var("SetupLanguages"));
        for (const auto& language : languages_) list_->addItem(FromSetupText(language));
        const int current = FirstWithPrefix(languages_, Var("DefaultSetupLanguage"));
        if (current >= 0) list_->setCurrentRow(current);
        AddEtchedLine();
        auto* next = AddVarButton(1003, {180, 186, 56, 14}, "LanguageNext");
        auto* cancel = AddVarButton(2, {250, 186, 56, 14}, "LanguageCancel");
        next->setDefault(true);
        // The arrow keys choose the language; Enter still means Next.
        list_->setFocus();
        connect(next, &QPushButton::clicked, this, [this] { Next(); });
        connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    }

protected:
    // With no language selected the current one stays.
    void Next() override {
        const QListWidgetItem* item = list_->currentItem();
        if (item != nullptr && item->isSelected()) {
            const std::string& language = languages_[static_cast<std::size_t>(list_->row(item))];
            if (language != Var("DefaultSetupLanguage")) {
                try {
                    description_.SwitchLanguage(language);
                } catch (...) {
                    Fail(std::current_exception());
                    return;
                }
            }
        }
        done(kPageNext);
    }

private:
    QListWidget* list_;
    std::vector<std::string> languages_;
};

}  // namespace

std::unique_ptr<WizardPage> MakeLanguagePage(PageContext& c, QWidget* o) { return std::make_unique<LanguagePage>(c, o); }

}  // namespace kavrik::setup::wizard
