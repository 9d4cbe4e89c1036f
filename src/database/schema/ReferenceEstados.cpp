// First-level regions of the countries in TBL_PAISES, numbered from 1 within each
// country (Spain in the order of its province codes).
#include <initializer_list>

#include "database/schema/Reference.h"

namespace vx::schema::reference {

namespace {

// Regions of one country in listed order; a name's position in regions becomes its NumeroDeEstado,
// so the order is itself stored data.
struct CountryRegions {
    // Matches NumeroDePais in TBL_PAISES: every number here has a row in paises(), and both lists
    // run through the countries in the same order.
    int pais;
    // Narrow literals are converted with fromUtf8 when rows are built, so accented names come out
    // right only if these literals are encoded as UTF-8.
    std::initializer_list<const char*> regions;
};

// Inserting a name in the middle of a list renumbers every later region of that country, while
// appending keeps existing numbers. Names repeat across countries (Córdoba under 34, 54 and 57;
// Amazonas under 51, 57 and 58) and are told apart only by NumeroDePais. Country 263 has the
// single region "Otro".
const CountryRegions kRegions[] = {
    {34, {"Álava", "Albacete", "Alicante", "Almería", "Ávila", "Badajoz", "Baleares", "Barcelona", "Burgos",
          "Cáceres", "Cádiz", "Castellón", "Ciudad Real", "Córdoba", "A Coruña", "Cuenca", "Girona", "Granada",
          "Guadalajara", "Guipúzcoa", "Huelva", "Huesca", "Jaén", "León", "Lleida", "La Rioja", "Lugo", "Madrid",
          "Málaga", "Murcia", "Navarra", "Ourense", "Asturias", "Palencia", "Las Palmas", "Pontevedra", "Salamanca",
          "Santa Cruz de Tenerife", "Cantabria", "Segovia", "Sevilla", "Soria", "Tarragona", "Teruel", "Toledo",
          "Valencia", "Valladolid", "Vizcaya", "Zamora", "Zaragoza"}},
    {51, {"Amazonas", "Áncash", "Apurímac", "Arequipa", "Ayacucho", "Cajamarca", "Cusco", "Huancavelica", "Huánuco",
          "Ica", "Junín", "La Libertad", "Lambayeque", "Lima", "Loreto", "Madre de Dios", "Moquegua", "Pasco", "Piura",
          "Puno", "San Martín", "Tacna", "Tumbes", "Ucayali"}},
    {52, {"Aguascalientes", "Baja California", "Baja California Sur", "Campeche", "Coahuila", "Colima", "Chiapas",
          "Chihuahua", "Ciudad de México", "Durango", "Guanajuato", "Guerrero", "Hidalgo", "Jalisco",
          "Estado de México", "Michoacán", "Morelos", "Nayarit", "Nuevo León", "Oaxaca", "Puebla", "Querétaro",
          "Quintana Roo", "San Luis Potosí", "Sinaloa", "Sonora", "Tabasco", "Tamaulipas", "Tlaxcala", "Veracruz",
          "Yucatán", "Zacatecas"}},
    {53, {"Pinar del Río", "Artemisa", "La Habana", "Mayabeque", "Matanzas", "Cienfuegos", "Villa Clara",
          "Sancti Spíritus", "Ciego de Ávila", "Camagüey", "Las Tunas", "Holguín", "Granma", "Santiago de Cuba",
          "Guantánamo", "Isla de la Juventud"}},
    {54, {"Buenos Aires", "Catamarca", "Chaco", "Chubut", "Córdoba", "Corrientes", "Entre Ríos", "Formosa", "Jujuy",
          "La Pampa", "La Rioja", "Mendoza", "Misiones", "Neuquén", "Río Negro", "Salta", "San Juan", "San Luis",
          "Santa Cruz", "Santa Fe", "Santiago del Estero", "Tierra del Fuego", "Tucumán"}},
    {56, {"Arica y Parinacota", "Tarapacá", "Antofagasta", "Atacama", "Coquimbo", "Valparaíso",
          "Metropolitana de Santiago", "Libertador General Bernardo O'Higgins", "Maule", "Biobío", "La Araucanía",
          "Los Ríos", "Los Lagos", "Aysén del General Carlos Ibáñez del Campo",
          "Magallanes y de la Antártica Chilena"}},
    {57, {"Amazonas", "Antioquia", "Arauca", "Atlántico", "Bogotá D.C.", "Bolívar", "Boyacá", "Caldas", "Caquetá",
          "Casanare", "Cauca", "Cesar", "Chocó", "Córdoba", "Cundinamarca", "Guainía", "Guaviare", "Huila",
          "La Guajira", "Magdalena", "Meta", "Nariño", "Norte de Santander", "Putumayo", "Quindío", "Risaralda",
          "San Andrés y Providencia", "Santander", "Sucre", "Tolima", "Valle del Cauca", "Vaupés", "Vichada"}},
    {58, {"Amazonas", "Anzoátegui", "Apure", "Aragua", "Barinas", "Bolívar", "Carabobo", "Cojedes", "Delta Amacuro",
          "Dependencias Federales", "Distrito Capital", "Falcón", "Guárico", "La Guaira", "Lara", "Mérida", "Miranda",
          "Monagas", "Nueva Esparta", "Portuguesa", "Sucre", "Táchira", "Trujillo", "Yaracuy", "Zulia"}},
    {263, {"Otro"}},
    {502, {"Alta Verapaz", "Baja Verapaz", "Chimaltenango", "Chiquimula", "El Progreso", "Escuintla", "Guatemala",
           "Huehuetenango", "Izabal", "Jalapa", "Jutiapa", "Petén", "Quetzaltenango", "Quiché", "Retalhuleu",
           "Sacatepéquez", "San Marcos", "Santa Rosa", "Sololá", "Suchitepéquez", "Totonicapán", "Zacapa"}},
    {503, {"Ahuachapán", "Cabañas", "Chalatenango", "Cuscatlán", "La Libertad", "La Paz", "La Unión", "Morazán",
           "San Miguel", "San Salvador", "San Vicente", "Santa Ana", "Sonsonate", "Usulután"}},
    {504, {"Atlántida", "Choluteca", "Colón", "Comayagua", "Copán", "Cortés", "El Paraíso", "Francisco Morazán",
           "Gracias a Dios", "Intibucá", "Islas de la Bahía", "La Paz", "Lempira", "Ocotepeque", "Olancho",
           "Santa Bárbara", "Valle", "Yoro"}},
    {505, {"Boaco", "Carazo", "Chinandega", "Chontales", "Estelí", "Granada", "Jinotega", "León", "Madriz", "Managua",
           "Masaya", "Matagalpa", "Nueva Segovia", "Río San Juan", "Rivas",
           "Región Autónoma de la Costa Caribe Norte", "Región Autónoma de la Costa Caribe Sur"}},
    {506, {"Alajuela", "Cartago", "Guanacaste", "Heredia", "Limón", "Puntarenas", "San José"}},
    {507, {"Bocas del Toro", "Chiriquí", "Coclé", "Colón", "Darién", "Herrera", "Los Santos", "Panamá", "Veraguas"}},
    {565, {"Alto Paraguay", "Alto Paraná", "Amambay", "Asunción", "Boquerón", "Caaguazú", "Caazapá", "Canindeyú",
           "Central", "Concepción", "Cordillera", "Guairá", "Itapúa", "Misiones", "Ñeembucú", "Paraguarí",
           "Presidente Hayes", "San Pedro"}},
    {591, {"Beni", "Chuquisaca", "Cochabamba", "La Paz", "Oruro", "Pando", "Potosí", "Santa Cruz", "Tarija"}},
    {593, {"Azuay", "Bolívar", "Cañar", "Carchi", "Chimborazo", "Cotopaxi", "El Oro", "Esmeraldas", "Galápagos",
           "Guayas", "Imbabura", "Loja", "Los Ríos", "Manabí", "Morona Santiago", "Napo", "Orellana", "Pastaza",
           "Pichincha", "Santa Elena", "Santo Domingo de los Tsáchilas", "Sucumbíos", "Tungurahua",
           "Zamora Chinchipe"}},
    {598, {"Artigas", "Canelones", "Cerro Largo", "Colonia", "Durazno", "Flores", "Florida", "Lavalleja", "Maldonado",
           "Montevideo", "Paysandú", "Río Negro", "Rivera", "Rocha", "Salto", "San José", "Soriano", "Tacuarembó",
           "Treinta y Tres"}},
    {809, {"Azua", "Bahoruco", "Barahona", "Dajabón", "Distrito Nacional", "Duarte", "El Seibo", "Elías Piña",
           "Espaillat", "Hato Mayor", "Hermanas Mirabal", "Independencia", "La Altagracia", "La Romana", "La Vega",
           "María Trinidad Sánchez", "Monseñor Nouel", "Monte Cristi", "Monte Plata", "Pedernales", "Peravia",
           "Puerto Plata", "Samaná", "San Cristóbal", "San José de Ocoa", "San Juan", "San Pedro de Macorís",
           "Sánchez Ramírez", "Santiago", "Santiago Rodríguez", "Santo Domingo", "Valverde"}},
};

}  // namespace

// Flattens kRegions into one row per region, country by country in table order. The total row
// count is the sum of all list lengths.
TableRows estados() {
    // Starts with no rows; each appended row carries exactly three values, matching the three
    // columns, so insertRows accepts it.
    TableRows r{"TBL_ESTADOS", {"NumeroDePais", "NumeroDeEstado", "NombreDeEstado"}, {}};
    // Countries are emitted in kRegions order and their regions in list order, which is the
    // insertion order the database sees.
    for (const CountryRegions& c : kRegions) {
        // The counter is reset for each country, so numbering restarts at 1 instead of running
        // across the whole table.
        int n = 0;
        // Pre-increment makes the first region 1. For country 506 the seven names get 1 to 7, and
        // San José, listed last, is 7.
        for (const char* name : c.regions) r.rows << QVariantList{c.pais, ++n, QString::fromUtf8(name)};
    }
    return r;
}

}  // namespace vx::schema::reference
