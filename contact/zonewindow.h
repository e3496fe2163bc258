#pragma once
// The zone window (the browse menu's key Z): the time zone the client shown
// is called in (calling/callinghours), where it comes from - typed for the
// client, its zip code, its phone, its country or the station's own - with
// every candidate and "(unsure)" when the place is split between zones,
// and the client's own clock when the folder sets calling hours. T types a
// zone (a tzdata name, in any capitals; an unknown name is refused on the
// message line), C forgets the typed one; both are written to the client's
// calling record as orvautil zone writes them (`TypeClientZone`).

#include "contact/context.h"

namespace orv {

// The window over the client in the client file's record buffer; the
// screen under it is given back as it was.
void ClientZoneWindow(ContactContext& ctx);

}  // namespace orv
