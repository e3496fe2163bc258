#pragma once
// The client information form (main menu column 4, S): the client chosen
// on the client page under the title "Selected Client Report", printed on
// the form of the template ORVANTIS.R5 with its data filled in.
//
// The template and the filling of its lines: common/formtemplate.h.

#include <string>
#include <string_view>
#include <vector>

#include "client/clientrecord.h"
#include "contact/context.h"
#include "print/formtemplate.h"

namespace orv {

// Everything the form prints between the start and the eject code: the
// company name centred in 80 columns, the "Client Information as of:" line
// with `date` (MM-DD-YYYY), an empty line, then the filled form lines; each
// line ends with CR LF.
std::string ClientFormText(const std::vector<FormLine>& form, std::string_view record,
                           const CustomLabels& labels, std::string_view company_name,
                           std::string_view date);

// Main menu column 4, S: chooses the client, tests the printer and prints
// the form. A missing template is a run error (file not found) before
// anything is printed; printer failures leave as run errors of the
// printing statements.
void ClientInformationForm(ContactContext& ctx);

}  // namespace orv
