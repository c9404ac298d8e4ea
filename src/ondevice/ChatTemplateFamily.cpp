/*
 * Wraps a single user prompt in the turn markers a model family expects, ending where the model's
 * answer begins.
 */
#include "ondevice/ChatTemplateFamily.h"

QString wrapInChatTemplate(ChatTemplateFamily family, const QString &prompt)
{
    switch (family) {
    case ChatTemplateFamily::gemma:
        return u"<start_of_turn>user\n"_qs + prompt + u"<end_of_turn>\n<start_of_turn>model\n"_qs;
    case ChatTemplateFamily::chatML:
        return u"<|im_start|>user\n"_qs + prompt + u"<|im_end|>\n<|im_start|>assistant\n"_qs;
    case ChatTemplateFamily::llama3:
        return u"<|begin_of_text|><|start_header_id|>user<|end_header_id|>\n\n"_qs + prompt
               + u"<|eot_id|><|start_header_id|>assistant<|end_header_id|>\n\n"_qs;
    case ChatTemplateFamily::mistral:
        return u"<s>[INST] "_qs + prompt + u" [/INST]"_qs;
    case ChatTemplateFamily::plain:
        // Leaves the switch for the plain layout below, which also serves a value outside the
        // enum. Without a default label, compilers can warn when a new family is not handled.
        break;
    }
    return u"user: "_qs + prompt + u"\nmodel: "_qs;
}
